#pragma once
// Paths and UTF-8 text, both ways. Text from the interface, the environment and the records is
// UTF-8; a Windows path is UTF-16, which the standard library's narrow conversion there would
// read in the system's code page instead. Invalid input is replaced (U+FFFD), never an error.
#include <filesystem>
#include <string>
#include <string_view>

namespace qlm::platform {

std::filesystem::path utf8_path(std::string_view text);
std::string path_utf8(const std::filesystem::path& path);

}  // namespace qlm::platform
