#pragma once
// Minimal UTF-8 walking shared by the text filters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qlm::text::utf8 {

inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the scalar value at text[pos]; sets len to the bytes taken (1 for an invalid byte,
// which yields kInvalid). Overlong forms, surrogates and values over U+10FFFF are invalid.
char32_t decode(std::string_view text, std::size_t pos, std::size_t& len);

void append(std::string& out, char32_t cp);

// The UTF-16 form: decodes the scalar value at units[pos] (a surrogate pair or one unit); sets
// len to the units taken (1 for a lone surrogate, which yields kInvalid).
char32_t decode_utf16(std::u16string_view units, std::size_t pos, std::size_t& len);

// Number of scalar values, or SIZE_MAX when the text is not valid UTF-8.
std::size_t count(std::string_view text);

}  // namespace qlm::text::utf8
