#pragma once
// The game process commands: whether the game runs (`is_game_running`) and the direct start
// (`secure_launch`), which this release refuses before it prepares anything.
#include <vector>

#include "framework/command.hpp"
#include "play/direct/direct_launch.hpp"

namespace qlm::commands {
std::vector<fw::CommandDecl> launch_commands();

// The direct start's neighbours as this launcher has them, the runtime update of the selected
// server and the runtime lock included: what the command would start with.
play::DirectLaunchParts launcher_direct_launch_parts(fw::App* app);
}  // namespace qlm::commands
