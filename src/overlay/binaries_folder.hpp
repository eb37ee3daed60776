#pragma once
// Two small game-folder questions that the pre-play checks and the runtime updates share: the
// folder that holds the game executable of an install status, and whether a path exists.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app/coded_error.hpp"

namespace qlm::overlay {

// From an install status's error and executable path: the status's error as it stands; else
// "CORE_REALM_LOCATE_GAME" without a path, "CORE_SERVERS_INSTALL_MISSING" when the path does not
// exist, "CORE_LAUNCH_INVALID_INSTALL_PATH" when it has no parent folder; else that folder.
[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> resolve_game_binaries_dir(
    const std::optional<app::CodedError>& error, const std::optional<std::string>& exe_path);

// The file system gives metadata for the path (links followed); any error answers false.
bool path_exists(const std::filesystem::path& path);

}  // namespace qlm::overlay
