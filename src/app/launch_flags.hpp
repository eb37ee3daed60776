#pragma once
// Two process-wide flags every launch path reads without a lock before it starts a game program:
// the exit sequence has begun (raised once, never lowered), and the launcher's own update is
// being installed (raised by its hold check, lowered again when that install fails).
#include <atomic>

namespace qlm::app {

bool launcher_closing();
std::atomic<bool>& launcher_update_installing();

}  // namespace qlm::app
