#pragma once
// The foreground hand-over around a directly started game: the game's first main window is
// brought to the front and the launcher's main window minimised; after the game the launcher
// gives its window back if it minimised it. On Windows a thread with its own message pump
// watches the game's windows through a window-event hook. Linux desktops offer no such hook for
// another process's windows nor a granted foreground change, so there the hand-over only resets
// the record; the restore after the game works the same on both.
#include <atomic>
#include <cstdint>

#include "framework/app.hpp"
#include "platform/unique_fd.hpp"

namespace qlm::launch {

// True while the launcher's main window is minimised for the game.
std::atomic<bool>& launcher_minimised_for_game();

// Called between the job bind and the resume of a direct start, with the game's process handle
// (the caller keeps it; the hand-over takes a copy of its own).
void hand_over_foreground(fw::App* app, platform::NativeFile game_process, std::uint32_t pid);

// Brings the main window back when the hand-over minimised it and it is still minimised.
void restore_launcher_after_game(fw::App* app);

}  // namespace qlm::launch
