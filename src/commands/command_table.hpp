#pragma once
// The whole command surface: every command's one declaration, gathered from the areas.
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {
std::vector<fw::CommandDecl> command_table();
}  // namespace qlm::commands
