#pragma once
// Slots through which the install configuration reaches the play flow's starter folder choice
// (gravewind-starter.json), which is built later and fills them once. An empty slot means there
// is no starter choice here yet: install.json alone names the official executable.
#include <filesystem>
#include <optional>

#include "framework/once_slot.hpp"

namespace qlm::install {

struct InstallHooks {
  // The stored starter folder of the starter file in the given application-data folder, only
  // when it passes the game-folder check (a plain local game folder that the folder trust allows).
  fw::OnceSlot<std::optional<std::filesystem::path>(const std::filesystem::path& data_dir)> checked_starter_folder;
  // Stores the game folder that the executable implies as the starter choice (starter file path,
  // executable), or removes the starter file; its own failures are only logged.
  fw::OnceSlot<void(const std::filesystem::path& starter_file, const std::filesystem::path& exe)>
      replace_starter_folder_choice;
};

InstallHooks& install_hooks();

}  // namespace qlm::install
