#pragma once
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {

// game_module_read, game_module_open_link, game_module_maintenance.
std::vector<fw::CommandDecl> game_module_commands();
// native_module_session_retry.
std::vector<fw::CommandDecl> module_session_commands();

}  // namespace qlm::commands
