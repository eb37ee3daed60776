#pragma once
// The Unicode services the social and game-name rules need: scalar values, normalisation form
// C and general categories (the Unicode 17.0 tables of `unicode_normalization.hpp` and
// `unicode_categories.hpp`).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::text {

// The scalar values of valid UTF-8, or none.
std::optional<std::vector<char32_t>> utf8_scalars(std::string_view text);
std::string utf8_text(const std::vector<char32_t>& scalars);
// The text in normalisation form C; none when it is not valid UTF-8.
std::optional<std::string> to_nfc(std::string_view text);

enum class CategoryGroup { letter, mark, number, punctuation, symbol, separator, other };
CategoryGroup category_group(char32_t c) noexcept;
// The exact categories the rules name.
bool is_space_separator(char32_t c) noexcept;    // Zs
bool is_line_or_paragraph(char32_t c) noexcept;  // Zl, Zp
bool is_control_char(char32_t c) noexcept;       // Cc
bool is_format_char(char32_t c) noexcept;        // Cf
bool is_surrogate(char32_t c) noexcept;          // Cs
bool is_private_use(char32_t c) noexcept;        // Co
bool is_unassigned(char32_t c) noexcept;         // Cn

}  // namespace qlm::text
