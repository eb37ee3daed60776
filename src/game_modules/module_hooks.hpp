#pragma once
// The one-time slot through which the game version read reaches the update controller, which is
// built later and fills it once. Empty: no overlay version is known.
#include <optional>
#include <string>

#include "framework/once_slot.hpp"

namespace qlm::game_modules {

struct ModuleHooks {
  // The version text of the applied overlay of the game folder in use (1 to 64 of ASCII
  // letters, digits, "+", "-", "." and "_"), read from disk on every call; none otherwise.
  fw::OnceSlot<std::optional<std::string>()> installed_overlay_version;
};

ModuleHooks& module_hooks();

// The filled slot's answer; none while it is empty.
std::optional<std::string> installed_overlay_version();

}  // namespace qlm::game_modules
