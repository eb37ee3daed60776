#pragma once
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {

// native_gamename_state, native_gamename_availability, native_gamename_claim.
std::vector<fw::CommandDecl> game_name_commands();

}  // namespace qlm::commands
