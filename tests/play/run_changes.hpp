#pragma once
// Counts "game-run-changed" as the process's game-run notifier sees it (filled once per test
// binary; the hosted app of a test, when it has one, also gets the event).
#include <atomic>
#include <chrono>
#include <thread>

#include "app/game_run_notifier.hpp"

namespace qlm::test {

struct RunChanges {
  std::atomic<int> count{0};
  std::atomic<fw::App*> app{nullptr};
  bool wait_for(int n, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (count.load() < n && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return count.load() >= n;
  }
};

inline RunChanges& run_changes() {
  static RunChanges changes;
  static const bool filled = app::set_game_run_notifier([] {
    ++changes.count;
    if (auto* a = changes.app.load()) app::emit_game_run_changed(*a);
  });
  (void)filled;
  return changes;
}

}  // namespace qlm::test
