/*
 * Recognises Unicode white space, both as a code point and as UTF-8 bytes, and trims it from the
 * ends of a view. Trimming compares whole byte spellings instead of decoding, so the spellings and
 * the code point test must list the same characters.
 */
#include "text/unicode_space.hpp"

#include <array>

namespace qlm::text {
namespace {

// UTF-8 spellings of the White_Space characters outside ASCII.
constexpr std::array<std::string_view, 18> kWide{
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
};
constexpr std::string_view kIdeographic = "\xE3\x80\x80";

bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Byte length of the one space character at the front, or 0, which ends the trimming loop.
std::size_t space_prefix(std::string_view t) {
  if (t.empty()) return 0;
  // Every wide space begins with a byte above 0x7F: an ASCII byte settles it at once.
  if (static_cast<unsigned char>(t[0]) < 0x80) return ascii_space(t[0]) ? 1 : 0;
  for (auto w : kWide)
    if (t.starts_with(w)) return w.size();
  return t.starts_with(kIdeographic) ? kIdeographic.size() : 0;
}

std::size_t space_suffix(std::string_view t) {
  if (t.empty()) return 0;
  if (static_cast<unsigned char>(t.back()) < 0x80) return ascii_space(t.back()) ? 1 : 0;
  // The whole spelling has to match, lead byte included: à (C3 A0) shares its last byte with the
  // no-break space (C2 A0) and is kept.
  for (auto w : kWide)
    if (t.ends_with(w)) return w.size();
  return t.ends_with(kIdeographic) ? kIdeographic.size() : 0;
}

}  // namespace

bool is_unicode_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The result points into the caller's buffer. Text made only of spaces shrinks to an empty view,
// where both helpers return 0.
std::string_view trim_unicode_space(std::string_view text) {
  while (std::size_t n = space_prefix(text)) text.remove_prefix(n);
  while (std::size_t n = space_suffix(text)) text.remove_suffix(n);
  return text;
}

}  // namespace qlm::text
