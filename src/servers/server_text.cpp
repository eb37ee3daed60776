/*
 * Checks and folds UTF-8 text: trimming and counting go straight to the text module, the control
 * scan decodes one character at a time, and lower-casing is either full Unicode through ICU or
 * ASCII only.
 */
#include "servers/server_text.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "text/utf8.hpp"
#include "text/unicode_space.hpp"

namespace qlm::servers {

std::string_view trimmed(std::string_view text) { return text::trim_unicode_space(text); }

std::size_t scalar_count(std::string_view text) { return text::utf8::count(text); }

bool has_control_chars(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    const char32_t cp = text::utf8::decode(text, i, len);
    // Tab and line feed count as control characters too.
    if (cp == text::utf8::kInvalid || cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) return true;
    i += len;
  }
  return false;
}

std::string unicode_lower(std::string_view text) {
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace qlm::servers
