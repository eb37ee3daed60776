/*
 * Decodes and encodes UTF-8, brings text to NFC and sorts characters by their Unicode general
 * category, using ICU for the last two. Malformed UTF-8 gives no result at all, in decoding and in
 * normalising alike, because to_nfc runs the decoder first as its check. The character tests all
 * rest on one category lookup, so they agree with category_group.
 */
#include "game_modules/unicode_text.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "app/utf8.hpp"

namespace qlm::game_modules {
namespace {

std::int8_t category(char32_t c) noexcept { return u_charType(static_cast<UChar32>(c)); }

}  // namespace

std::optional<std::vector<char32_t>> utf8_scalars(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t len = 0;
    const char32_t c = app::utf8::decode(text, pos, len);
    // One bad sequence discards everything decoded so far; callers never get a partial text.
    if (c == app::utf8::kInvalid) return std::nullopt;
    out.push_back(c);
    pos += len;
  }
  return out;
}

std::string utf8_text(const std::vector<char32_t>& scalars) {
  std::string out;
  // One byte per scalar value is the least needed; the string grows for characters outside ASCII.
  out.reserve(scalars.size());
  for (const char32_t c : scalars) app::utf8::append(out, c);
  return out;
}

std::optional<std::string> to_nfc(std::string_view text) {
  // ICU's fromUTF8 replaces malformed bytes with U+FFFD instead of failing, so without this check
  // broken input would come back as different, valid text.
  if (!utf8_scalars(text)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // The instance is a shared one that ICU owns; it must not be deleted.
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || nfc == nullptr) return std::nullopt;
  const icu::UnicodeString input =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // Composes where a composed form exists: "e" followed by U+0301 (3 bytes) becomes U+00E9 (2
  // bytes).
  const icu::UnicodeString normal = nfc->normalize(input, status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  normal.toUTF8String(out);
  return out;
}

CategoryGroup category_group(char32_t c) noexcept {
  switch (category(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
      return CategoryGroup::letter;
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
      return CategoryGroup::mark;
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return CategoryGroup::number;
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
      return CategoryGroup::punctuation;
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
      return CategoryGroup::symbol;
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return CategoryGroup::separator;
    // Controls, format characters, surrogates, private use and unassigned code points end here;
    // the single tests below tell them apart.
    default:
      return CategoryGroup::other;
  }
}

// Category Zs only: U+0020 and U+00A0 pass, but a tab or line feed is a control and does not.
bool is_space_separator(char32_t c) noexcept { return category(c) == U_SPACE_SEPARATOR; }
// Just U+2028 and U+2029 have these categories; an ordinary line feed is a control.
bool is_line_or_paragraph(char32_t c) noexcept {
  const auto t = category(c);
  return t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR;
}
bool is_control_char(char32_t c) noexcept { return category(c) == U_CONTROL_CHAR; }
bool is_format_char(char32_t c) noexcept { return category(c) == U_FORMAT_CHAR; }
bool is_surrogate(char32_t c) noexcept { return category(c) == U_SURROGATE; }
bool is_private_use(char32_t c) noexcept { return category(c) == U_PRIVATE_USE_CHAR; }
bool is_unassigned(char32_t c) noexcept { return category(c) == U_UNASSIGNED; }

}  // namespace qlm::game_modules
