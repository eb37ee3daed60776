#pragma once
// The game process commands: whether the game runs (`is_game_running`) and the direct start
// (`secure_launch`), which this release refuses before it prepares anything.
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {
std::vector<fw::CommandDecl> launch_commands();
}  // namespace qlm::commands
