#pragma once
// Paths and other outside bytes as text: sequences that are not valid UTF-8 become U+FFFD.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/utf8_path.hpp"

namespace qlm::app {

std::string lossy_text(std::string_view bytes);
// A path as text to show or log: the one conversion (platform::path_utf8, which on Windows
// already turns a lone surrogate into U+FFFD), with bytes that are not UTF-8 replaced (Linux).
inline std::string path_text(const std::filesystem::path& p) { return lossy_text(platform::path_utf8(p)); }

}  // namespace qlm::app
