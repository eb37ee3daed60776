#pragma once
// The game-file check before play: which files of the game folder are not the official ones.
// Official are the files of the embedded base-game list (at their listed size and SHA-256) and
// the extra trusted files the caller hands in (the runtime release's files and any other file
// it knows the digest of, such as the applied overlay's). The check looks at every listed file
// that is present and at every program, library or pak that is not listed: in the executable's
// folder ".dll", ".exe" and ".asi" files, in the content folder ".pak", ".utoc", ".ucas" and
// ".sig" files. Digests of unchanged files are remembered for the life of the process, so a
// later check hashes only what changed. One check runs at a time.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/coded_error.hpp"
#include "files/runtime_target.hpp"

namespace qlm::install {

struct GameFilesReport {
  std::vector<std::string> untrusted;  // relative paths
  std::uint64_t files = 0;
  std::uint64_t hashed = 0;
  std::uint64_t bytes = 0;
  std::uint64_t elapsed_ms = 0;
};

// CORE_GAME_FILES_STILL_CHECKING (only `without_waiting`, while another check runs),
// CORE_GAME_FILES_LAYOUT or CORE_GAME_FILES_LIST_INTEGRITY.
[[nodiscard]] std::expected<GameFilesReport, app::CodedError> game_files_status(
    const std::filesystem::path& binaries_folder, const std::vector<files::RuntimeTarget>& extra,
    bool without_waiting);

// The report when no file is untrusted; CORE_GAME_FILES_UNTRUSTED (detail count; the first
// eight paths logged) otherwise, or a code of game_files_status. Waits for a running check.
[[nodiscard]] std::expected<GameFilesReport, app::CodedError> count_untrusted_game_files(
    const std::filesystem::path& binaries_folder, const std::vector<files::RuntimeTarget>& extra);

// The detached thread "game-files-warm-up": one check without waiting, its figures on standard
// error, nothing in the log files.
void spawn_game_files_warm_up(const std::filesystem::path& binaries_folder);

// "CORE_GAME_FILE_MISSING" when the path does not exist in a real folder; none otherwise.
std::optional<std::string> classify_game_file_open(const std::filesystem::path& path);

// The code of a system error met when opening a game file: missing, blocked or in use; none
// for any other error.
std::optional<std::string> game_file_error_code(const std::error_code& error);

// Forgets the remembered digests (tests).
void clear_game_file_stamps_for_tests();

}  // namespace qlm::install
