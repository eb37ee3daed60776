#pragma once
// The application core's commands: locale, system languages, reports, logs, notices, relaunch,
// exit and the window controls.
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {
std::vector<fw::CommandDecl> app_commands();
// The interface's error reports reach the log at most twenty times per process; tests start
// each case with the count at zero.
void reset_ui_reports_for_tests();
}  // namespace qlm::commands
