#pragma once
// The downloads commands: each steers the download queue (or only reads it) on the blocking pool
// and answers the whole DownloadsView, so every action returns the fresh state of all downloads.
#include <vector>

#include "framework/command.hpp"
#include "framework/once_slot.hpp"

namespace qlm::commands {

// The slot through which the downloads commands read the update controller's automatic-update
// setting; the controller fills it once. Empty: automatic updates count as on (their default).
struct DownloadsHooks {
  fw::OnceSlot<bool()> auto_update;
};

DownloadsHooks& downloads_hooks();

std::vector<fw::CommandDecl> downloads_commands();

}  // namespace qlm::commands
