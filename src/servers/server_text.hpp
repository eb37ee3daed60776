#pragma once
// Text rules shared by the server list's checks: trimming Unicode white space, counting scalar
// values, control characters and full Unicode lower case.
#include <cstddef>
#include <string>
#include <string_view>

namespace qlm::servers {

// Without Unicode white space at either end.
std::string_view trimmed(std::string_view text);

// Scalar values in the UTF-8 text; SIZE_MAX when it is not valid UTF-8.
std::size_t scalar_count(std::string_view text);

// A character of U+0000..U+001F or U+007F..U+009F anywhere (invalid UTF-8 counts too).
bool has_control_chars(std::string_view text);

// Full Unicode lower case (locale-independent), for comparing names.
std::string unicode_lower(std::string_view text);

// ASCII letters A..Z lowered; other bytes unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace qlm::servers
