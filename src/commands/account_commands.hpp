#pragma once
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {

// The qlmid_ commands.
std::vector<fw::CommandDecl> account_commands();

// The families that account_commands() gathers.
std::vector<fw::CommandDecl> auth_commands();
std::vector<fw::CommandDecl> manage_commands();
std::vector<fw::CommandDecl> oauth_commands();

}  // namespace qlm::commands
