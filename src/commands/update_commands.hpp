#pragma once
// The game update commands: the update view, the Update button, the verification with repair,
// the player's update choices and the pause request.
#include <memory>
#include <vector>

#include "framework/command.hpp"
#include "overlay/update_state.hpp"

namespace qlm::commands {

std::vector<fw::CommandDecl> update_commands();

}  // namespace qlm::commands
