/*
 * Converts between UTF-8 text and native wide paths through the shared text helpers, so both
 * directions replace invalid input alike.
 */
#include "platform/utf8_path.hpp"

#include "platform/windows/wide_text.hpp"

namespace qlm::platform {

std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(windows::to_wide(text));
}

std::string path_utf8(const std::filesystem::path& path) { return windows::to_utf8(path.native()); }

}  // namespace qlm::platform
