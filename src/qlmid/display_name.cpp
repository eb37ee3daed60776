#include "qlmid/display_name.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "text/utf8.hpp"

namespace qlm::qlmid {

namespace {

bool is_separator(UChar32 c) { return c == ' ' || c == '-' || c == '.' || c == '_'; }

bool is_letter_or_number(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

std::optional<std::string> validate_display_name(std::string_view name) {
  const std::size_t given = text::utf8::count(name);
  if (given == SIZE_MAX || given > 64) return "length";
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status) || nfkc == nullptr) return "characters";
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  const icu::UnicodeString normal = nfkc->normalize(text, status);
  if (U_FAILURE(status)) return "characters";
  const int32_t length = normal.countChar32();
  if (length < 3 || length > 20) return "length";
  bool previous_separator = false;
  bool first = true;
  std::optional<std::string> separators;
  for (int32_t i = 0; i < normal.length(); i = normal.moveIndex32(i, 1)) {
    const UChar32 c = normal.char32At(i);
    const bool separator = is_separator(c);
    if (!separator && !is_letter_or_number(c)) return "characters";
    if (separator && (first || previous_separator)) separators = "separators";
    previous_separator = separator;
    first = false;
  }
  if (previous_separator) separators = "separators";
  return separators;
}

}  // namespace qlm::qlmid
