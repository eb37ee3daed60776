#pragma once
// The per-user data folders. Roaming: APPDATA, else XDG_CONFIG_HOME, else ~/.config.
// Local: LOCALAPPDATA, else XDG_DATA_HOME, else ~/.local/share. Cache: LOCALAPPDATA (where the
// other platform keeps caches), else XDG_CACHE_HOME, else ~/.cache. Resolved afresh on each call
// so a changed environment (tests) is seen at once, in the one form of a folder path
// (platform/folder_path.hpp); nothing is created here.
#include <expected>
#include <filesystem>
#include <string>

namespace qlm::platform {

struct FolderError {
  std::string message;  // for the log only
};

[[nodiscard]] std::expected<std::filesystem::path, FolderError> roaming_data_dir();
[[nodiscard]] std::expected<std::filesystem::path, FolderError> local_data_dir();
[[nodiscard]] std::expected<std::filesystem::path, FolderError> cache_data_dir();

}  // namespace qlm::platform
