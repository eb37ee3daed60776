#pragma once
// UTF-8 and the system's UTF-16 text, both ways. Invalid input is replaced, never an error:
// callers that must refuse bad text check it before converting.
#include <string>
#include <string_view>

namespace qlm::platform::windows {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

// A Windows error code as text for the log ("error N: MESSAGE").
std::string error_text(unsigned long code);

}  // namespace qlm::platform::windows
