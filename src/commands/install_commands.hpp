#pragma once
// The install commands: the overview, the install folder's choice, start, resume, repair, pause
// and snapshot of the base install, a server's game folder picked by the player, the install
// status of a server, and the pending first run.
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {

std::vector<fw::CommandDecl> install_commands();

}  // namespace qlm::commands
