#pragma once
// The game's graphics and video settings: read the view, save a change, restore the defaults.
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {
std::vector<fw::CommandDecl> graphics_commands();
}  // namespace qlm::commands
