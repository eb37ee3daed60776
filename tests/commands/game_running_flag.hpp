#pragma once
// The frame's game-running hook is a once-filled slot of the process: every test of this binary
// that plays sets this one flag, which the hook reads, so the test that fills the slot first
// cannot leave the others asking a flag of its own.
#include <atomic>

#include "app/game_hooks.hpp"

namespace qlm::test {

inline std::atomic<bool>& game_running_flag() {
  static std::atomic<bool> running{false};
  static const bool filled = app::game_hooks().game_running.fill([] { return running.load(); });
  (void)filled;
  return running;
}

}  // namespace qlm::test
