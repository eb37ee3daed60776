#pragma once
// Playing: game_play (the play flow for one game id), game_states (installed, running and the
// update view of each known game), game_adapters_status (which games have a launch adapter) and
// native_social_accept_party_invite (the invite's acceptance, then the game start it may ask for).
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {
std::vector<fw::CommandDecl> play_commands();
}  // namespace qlm::commands
