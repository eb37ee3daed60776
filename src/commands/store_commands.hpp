#pragma once
// The store commands of the main window (wallet, packages, PIX charges, USDT, conversions and
// Founder terms) and the confirmation window's answer.
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {

std::vector<fw::CommandDecl> store_commands();

}  // namespace qlm::commands
