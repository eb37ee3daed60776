/*
 * Converts between UTF-8 and scalar values, normalises text through that form, and answers
 * category questions from the generated table. Normalisation needs the whole text decoded first,
 * because marks are reordered and joined across characters; one invalid sequence therefore rejects
 * the whole text.
 */
#include "text/unicode_text.hpp"

#include "text/utf8.hpp"
#include "text/unicode_categories.hpp"
#include "text/unicode_normalization.hpp"

namespace qlm::text {
std::optional<std::vector<char32_t>> utf8_scalars(std::string_view text) {
  std::vector<char32_t> out;
  // Each scalar value takes at least one byte, so the byte count is an upper bound.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t len = 0;
    const char32_t c = utf8::decode(text, pos, len);
    if (c == utf8::kInvalid) return std::nullopt;
    out.push_back(c);
    pos += len;
  }
  return out;
}

// Encodes the values as given, without checking that they are valid scalar values.
std::string utf8_text(const std::vector<char32_t>& scalars) {
  std::string out;
  out.reserve(scalars.size());
  for (const char32_t c : scalars) utf8::append(out, c);
  return out;
}

std::optional<std::string> to_nfc(std::string_view text) {
  auto scalars = utf8_scalars(text);
  if (!scalars) return std::nullopt;
  // The input e, U+0301 (three bytes) comes back as U+00E9 (two bytes), so byte lengths from
  // before the call no longer apply.
  return utf8_text(nfc_scalars(*scalars));
}

CategoryGroup category_group(char32_t c) noexcept {
  using G = GeneralCategory;
  switch (general_category(c)) {
    case G::Lu:
    case G::Ll:
    case G::Lt:
    case G::Lm:
    case G::Lo:
      return CategoryGroup::letter;
    case G::Mn:
    case G::Mc:
    case G::Me:
      return CategoryGroup::mark;
    case G::Nd:
    case G::Nl:
    case G::No:
      return CategoryGroup::number;
    case G::Pc:
    case G::Pd:
    case G::Ps:
    case G::Pe:
    case G::Pi:
    case G::Pf:
    case G::Po:
      return CategoryGroup::punctuation;
    case G::Sm:
    case G::Sc:
    case G::Sk:
    case G::So:
      return CategoryGroup::symbol;
    case G::Zs:
    case G::Zl:
    case G::Zp:
      return CategoryGroup::separator;
    // Control, format, surrogate, private use and unassigned land here, and so does a value above
    // U+10FFFF, which the lookup reports as unassigned.
    default:
      return CategoryGroup::other;
  }
}

bool is_space_separator(char32_t c) noexcept { return general_category(c) == GeneralCategory::Zs; }
bool is_line_or_paragraph(char32_t c) noexcept {
  const auto t = general_category(c);
  return t == GeneralCategory::Zl || t == GeneralCategory::Zp;
}
bool is_control_char(char32_t c) noexcept { return general_category(c) == GeneralCategory::Cc; }
bool is_format_char(char32_t c) noexcept { return general_category(c) == GeneralCategory::Cf; }
bool is_surrogate(char32_t c) noexcept { return general_category(c) == GeneralCategory::Cs; }
bool is_private_use(char32_t c) noexcept { return general_category(c) == GeneralCategory::Co; }
// Also true for values above U+10FFFF.
bool is_unassigned(char32_t c) noexcept { return general_category(c) == GeneralCategory::Cn; }

}  // namespace qlm::text
