#pragma once
// The frame's "a game runs or starts" slot is filled once per process; the tests of this binary
// that need it share one switch behind it.
#include <atomic>

#include "app/game_hooks.hpp"

namespace qlm::servers::testing {

inline std::atomic<bool>& game_running_switch() {
  static std::atomic<bool> running{false};
  static const bool filled = app::game_hooks().game_running.fill([] { return running.load(); });
  (void)filled;
  return running;
}

}  // namespace qlm::servers::testing
