#pragma once
// Playing: game_play (the play flow for one game id), game_states (installed, running and the
// update view of each known game) and game_adapters_status (which games have a launch adapter).
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {
std::vector<fw::CommandDecl> play_commands();
}  // namespace qlm::commands
