#pragma once
// The application core's commands: locale, system languages, reports, logs, notices, relaunch,
// exit and the window controls.
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {
std::vector<fw::CommandDecl> app_commands();
}  // namespace qlm::commands
