#pragma once
// The official install as the launcher remembers it: install.json in the application-data folder
// (one key, `game_exe_path`), the official game executable (the starter program's checked folder
// choice first, then install.json) and the game's fixed folder layout
// ROOT/Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "app/record_codec.hpp"

namespace qlm::install_config {

inline constexpr std::string_view kGameExeName = "Gravewind-Win64-Shipping.exe";
inline constexpr std::string_view kInstallConfigFile = "install.json";
inline constexpr std::string_view kStarterChoiceFile = "gravewind-starter.json";

struct InstallConfig {
  std::optional<std::string> game_exe_path;  // a missing key and null both read as none
};

// The executable path held by install.json in `data_dir`, as written (never checked); none when
// the file is missing, unreadable, a link, over the store's size limit or not the record.
std::optional<std::string> read_install_config(const std::filesystem::path& data_dir);

// The official install's game executable; never fails. The stored folder choice
// (gravewind-starter.json) wins when it passes the game-folder check as trusted and its
// executable exists as a regular file; otherwise install.json's path (unchecked).
std::optional<std::filesystem::path> official_game_exe_in(const std::filesystem::path& data_dir);
// The same in the application-data folder; none when that folder cannot be resolved.
std::optional<std::filesystem::path> official_game_exe();

// Stores `exe` as the official install's executable: install.json rewritten whole through the
// JSON file store (a temporary sibling renamed over it), pretty-printed. Then the starter
// program's folder choice follows it. CORE_INSTALL_CONFIG_FAILED (logged) on failure.
[[nodiscard]] std::expected<void, app::CodedError> write_install_config_in(
    const std::filesystem::path& data_dir, const std::filesystem::path& exe);
[[nodiscard]] std::expected<void, app::CodedError> write_install_config(const std::filesystem::path& exe);

// The game's root folder from the folder that holds the executable: its last three names must
// be Morrow, Binaries and Win64 (ASCII case ignored); the root is the folder above Morrow.
// CORE_GAME_FILES_LAYOUT otherwise.
[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> game_root_from_exe(
    const std::filesystem::path& binaries_folder);

// ROOT/Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe.
std::filesystem::path game_exe_in_root(const std::filesystem::path& root);

// The game executable in a folder the player picked: the folder itself, its Binaries/Win64 or
// its Morrow/Binaries/Win64 (the first that holds the executable as a regular file), resolved
// to its canonical path. CORE_INSTALL_FOLDER_MISSING, CORE_INSTALL_SELECT_FOLDER_NOT_FILE,
// CORE_INSTALL_EXE_NOT_FOUND (detail exe), CORE_INSTALL_FILE_MISSING,
// CORE_INSTALL_INVALID_FILE_NAME or CORE_INSTALL_SELECT_EXE (detail exe) otherwise.
[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> validate_game_folder(
    const std::filesystem::path& folder);

}  // namespace qlm::install_config

template <>
struct qlm::app::RecordForm<qlm::install_config::InstallConfig> {
  using C = qlm::install_config::InstallConfig;
  static constexpr std::string_view name = "InstallConfig";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("game_exe_path", &C::game_exe_path)};
};
