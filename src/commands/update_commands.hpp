#pragma once
// The game update commands: the update view, the Update button, the verification with repair,
// the player's update choices and the pause request; and the one-time slots through which the
// rest of the launcher reaches the update controller.
#include <memory>
#include <vector>

#include "framework/command.hpp"
#include "overlay/update_state.hpp"

namespace qlm::commands {

std::vector<fw::CommandDecl> update_commands();

// Fills, once per process, the slots that earlier code left for the update controller: the
// account commands' consent step, the downloads commands' automatic-update setting, the graphics
// capabilities, the game version read, and the base install's speed limit and follow-up.
void fill_update_slots(const std::shared_ptr<overlay::UpdateState>& state);

}  // namespace qlm::commands
