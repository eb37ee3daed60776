#pragma once
// The foreground hand-over around a directly started game: the game's first main window is
// brought to the front and the launcher's main window minimised; after the game the launcher
// gives its window back if it minimised it. Linux desktops offer no window-event hook for
// another process's windows nor a granted foreground change, so the hand-over here is a seam
// that only resets the record; the restore after the game works as it would there.
#include <atomic>
#include <cstdint>

#include "framework/app.hpp"

namespace qlm::launch {

// True while the launcher's main window is minimised for the game.
std::atomic<bool>& launcher_minimised_for_game();

// Called between the job bind and the resume of a direct start.
void hand_over_foreground(fw::App* app, std::uint32_t pid);

// Brings the main window back when the hand-over minimised it and it is still minimised.
void restore_launcher_after_game(fw::App* app);

}  // namespace qlm::launch
