#pragma once
// The game folder as the launcher knows it without asking anybody: the player's stored choice,
// then the install configuration's candidates. The update controller, the running check and the
// play flow's quiet steps ask it; only the play road searches further and asks the player.
#include <filesystem>
#include <optional>
#include <vector>

#include "install_config/game_folder.hpp"
#include "install_config/starter_choice.hpp"

namespace qlm::launch {

// The stored choice's check and the install configuration's candidates (lists 1 and 2 of the
// folder search), read afresh.
struct KnownFolderCandidates {
  std::optional<std::filesystem::path> data_dir;
  install_config::FolderCheck stored;
  std::vector<std::filesystem::path> configured;
};
KnownFolderCandidates known_folder_candidates();

// The folder of those two lists, an untrusted one too (the callers check its trust); none when
// nothing is known.
std::optional<std::filesystem::path> resolve_game_folder();

}  // namespace qlm::launch
