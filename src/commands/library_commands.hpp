#pragma once
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {

// library_list, library_add, library_remove.
std::vector<fw::CommandDecl> library_commands();

}  // namespace qlm::commands
