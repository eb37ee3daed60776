#pragma once
// The card payment commands: the main window's start, and the card window's two commands.
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {

std::vector<fw::CommandDecl> card_commands();

}  // namespace qlm::commands
