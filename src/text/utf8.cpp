/*
 * Decodes and encodes single characters, with a UTF-16 decoder alongside. Callers walk a text by
 * adding the returned `len` to their position, so each decoder sets it to at least 1, even on
 * failure.
 */
#include "text/utf8.hpp"

namespace qlm::text::utf8 {

// `pos` must be inside the text; the first byte is read without a check.
char32_t decode(std::string_view text, std::size_t pos, std::size_t& len) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  // Stays 1 on every failing path, so a caller may skip one byte and try again.
  len = 1;
  if (b0 < 0x80) return b0;
  std::size_t need;
  char32_t cp;
  // The smallest value that needs this many bytes; C0 80 decodes to 0, below 0x80, and is refused
  // as overlong.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    need = 1;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 2;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    need = 3;
    cp = b0 & 0x07;
    min = 0x10000;
  } else
    return kInvalid;
  // The last continuation byte is at pos + need: E2 82 alone has need 2 and size 2, so it is cut
  // short.
  if (pos + need >= text.size()) return kInvalid;
  for (std::size_t i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  len = need + 1;
  return cp;
}

// Expects a valid scalar value and does not check it. U+20AC takes the three-byte branch and
// becomes E2 82 AC.
void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char32_t decode_utf16(std::u16string_view units, std::size_t pos, std::size_t& len) {
  len = 1;
  const char32_t u = units[pos];
  if (u >= 0xDC00 && u <= 0xDFFF) return kInvalid;
  if (u < 0xD800 || u > 0xDBFF) return u;
  if (pos + 1 >= units.size() || units[pos + 1] < 0xDC00 || units[pos + 1] > 0xDFFF) return kInvalid;
  len = 2;
  // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  return 0x10000 + ((u - 0xD800) << 10) + (static_cast<char32_t>(units[pos + 1]) - 0xDC00);
}

std::size_t count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t len;
    if (decode(text, pos, len) == kInvalid) return static_cast<std::size_t>(-1);
    pos += len;
    ++n;
  }
  return n;
}

}  // namespace qlm::text::utf8
