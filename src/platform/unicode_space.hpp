#pragma once
#include <string_view>

namespace qlm::platform {

// The text without Unicode white space (White_Space property) at either end. UTF-8 in and out.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace qlm::platform
