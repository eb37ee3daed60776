#pragma once
// Writes a file through a temporary sibling flushed to disk and renamed over the target, so a
// reader sees the old content or the new, never a part.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace qlm::fw {
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);
}  // namespace qlm::fw
