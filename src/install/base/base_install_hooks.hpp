#pragma once
// What the base install asks of the update controller, which is built later and fills these
// once: the speed limit of the update preferences and the follow-up after a finished install.
// Empty slots: no speed limit and no follow-up.
#include <cstdint>
#include <filesystem>

#include "framework/once_slot.hpp"

namespace qlm::install {

struct BaseInstallHooks {
  // Bytes per second, 0 for no limit.
  fw::OnceSlot<std::uint64_t()> speed_limit;
  // The controller's work after a base install into the folder; runs on the thread
  // "overlay-after-base", which the base install starts.
  fw::OnceSlot<void(const std::filesystem::path& game_folder)> after_base_install;
};

BaseInstallHooks& base_install_hooks();

}  // namespace qlm::install
