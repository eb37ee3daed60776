#pragma once
// Writes a file through a temporary sibling (name + ".tmp", owner-only, always a new file: a
// leftover there is removed without following it, and a folder left there makes it use a unique
// sibling name) flushed to disk and renamed over the target, then makes the rename durable; a
// reader sees the old content or the new, never a part. On failure the temporary is removed.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace qlm::platform {
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);
}  // namespace qlm::platform
