#pragma once
#include <string_view>

namespace qlm::text {

// Whether the code point has the White_Space property.
bool is_unicode_space(char32_t c) noexcept;

// The text without Unicode white space (White_Space property) at either end. UTF-8 in and out.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace qlm::text
