#pragma once
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {

// The qlmid_ commands.
std::vector<fw::CommandDecl> account_commands();

}  // namespace qlm::commands
