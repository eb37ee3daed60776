#pragma once
// Equality of two texts without regard to ASCII letter case (other bytes must match exactly): the
// rule for header names, program file names and SID texts alike.
#include <string_view>

namespace qlm::platform {

bool ascii_iequals(std::string_view a, std::string_view b) noexcept;

}  // namespace qlm::platform
