#pragma once
// The launcher's own update: launcher_install_update, launcher_update_hold_reason and
// launcher_update_last_failure.
#include <vector>

#include "framework/command.hpp"
#include "updates/launcher_install.hpp"

namespace qlm::commands {

std::vector<fw::CommandDecl> launcher_update_commands(
    updates::LauncherUpdateParts parts = updates::default_launcher_update_parts());

}  // namespace qlm::commands
