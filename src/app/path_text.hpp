#pragma once
// Paths and other outside bytes as text: sequences that are not valid UTF-8 become U+FFFD.
#include <filesystem>
#include <string>
#include <string_view>

namespace qlm::app {

std::string lossy_text(std::string_view bytes);
// UTF-16 (a Windows path): a lone surrogate becomes U+FFFD.
std::string lossy_text(std::wstring_view units);
inline std::string path_text(const std::filesystem::path& p) { return lossy_text(p.native()); }

}  // namespace qlm::app
