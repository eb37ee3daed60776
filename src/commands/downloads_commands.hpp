#pragma once
// The downloads commands: each steers the download queue (or only reads it) on the blocking pool
// and answers the whole DownloadsView, so every action returns the fresh state of all downloads.
#include <vector>

#include "framework/command.hpp"

namespace qlm::commands {

std::vector<fw::CommandDecl> downloads_commands();

}  // namespace qlm::commands
