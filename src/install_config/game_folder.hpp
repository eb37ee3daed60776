#pragma once
// What makes a folder a game folder the launcher may use: the path rules (a plain local path),
// the fixed layout that must be reached without links (ROOT/Morrow/Binaries/Win64/<exe> and at
// least one base pak in ROOT/Morrow/Content/Paks), and the trust check of the folder with its
// starter program's files. The install configuration, the first run, the install views and the
// play flow all ask these.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii_case.hpp"

namespace qlm::install_config {

inline constexpr std::string_view kStarterProgram = "qlm-start.exe";
inline constexpr std::string_view kStarterFile = "qlm-start.json";

// ASCII letters compared without regard to case, every other byte exactly.
using platform::ascii_iequals;

// Every component of an absolute path exists and none is a link, "." or "..".
bool components_real(const std::filesystem::path& path);

// Absolute, not beginning with "//" (no network or special root), no NUL, at most 1024 bytes,
// no ".." component. Links are not looked at.
bool is_plain_local_path(const std::filesystem::path& path);

// The path resolved on disk (links followed, "." and ".." gone); none when it does not resolve.
std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path);

// The base joined with the components one at a time, each looked at without following links:
// every step must exist and be no link, every step but the last a folder, the last a file when
// `last_is_file` and a folder otherwise.
std::optional<std::filesystem::path> join_real_path(const std::filesystem::path& base,
                                                    std::initializer_list<std::string_view> components,
                                                    bool last_is_file);

// ROOT/Morrow/Content/Paks reached without links holds an entry "*.pak" (not "zzz_*", any case)
// that is neither a folder nor a link.
bool has_content_paks(const std::filesystem::path& root);

// CORE_GAME_FILE_MISSING when nothing is at the path, CORE_GAME_FILE_BLOCKED when it cannot be
// looked at, none when something is there.
std::optional<std::string> game_file_status(const std::filesystem::path& path);

// For a plain local folder with content paks: the game executable's status; none otherwise.
std::optional<std::string> game_client_problem(const std::filesystem::path& root);

// The folder trust check of the folder with those of its starter files that exist.
bool is_starter_file(const std::filesystem::path& root);

enum class FolderCheckKind { trusted, untrusted, not_game_folder };
struct FolderCheck {
  FolderCheckKind kind = FolderCheckKind::not_game_folder;
  std::filesystem::path folder;  // canonical, for trusted and untrusted
};

FolderCheck check_game_folder_candidate(const std::filesystem::path& path);

// A game folder for the install views: the checked folder, or a folder whose content is there
// but whose executable is missing (reached without links or relative parts); else none.
std::optional<std::filesystem::path> check_game_starter_folder(const std::filesystem::path& path);

// The game folder above a path that ends in Morrow/Binaries/Win64, Morrow/Binaries or Morrow
// (ASCII case ignored), only when something lies above it.
std::optional<std::filesystem::path> game_root_from_path(const std::filesystem::path& path);

}  // namespace qlm::install_config
