#pragma once
// Windows error codes as the portable error conditions the shared code compares against
// (std::errc), so a caller tells "missing", "a link" or "exists" apart the same way everywhere.
#include <system_error>

namespace qlm::platform::windows {

std::error_code error_code_of(unsigned long code);
// The calling thread's last error.
std::error_code last_error_code();

}  // namespace qlm::platform::windows
