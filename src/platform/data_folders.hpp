#pragma once
// The per-user data folders. Roaming: APPDATA, else XDG_CONFIG_HOME, else ~/.config.
// Local: LOCALAPPDATA, else XDG_DATA_HOME, else ~/.local/share. Resolved afresh on each call
// so a changed environment (tests) is seen at once; nothing is created here.
#include <expected>
#include <filesystem>
#include <string>

namespace qlm::platform {

struct FolderError {
    std::string message;  // for the log only
};

std::expected<std::filesystem::path, FolderError> roaming_data_dir();
std::expected<std::filesystem::path, FolderError> local_data_dir();

}  // namespace qlm::platform
