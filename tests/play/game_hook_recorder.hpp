#pragma once
// What the update controller's two launch hooks saw (registered once per test binary), and the
// launch hook's calls when a test counts them.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "launch/adapters/adapter_records.hpp"

namespace qlm::test {

struct HookRecorder {
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  std::vector<std::pair<std::string, std::uint32_t>> exits;
  int launch_changes = 0;
  void reset() {
    std::lock_guard lock(mutex);
    started = 0;
    exits.clear();
    launch_changes = 0;
  }
  template <class P>
  bool wait(P done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return done(*this); });
  }
};

inline HookRecorder& hooks() {
  static HookRecorder r;
  static const bool filled = [] {
    launch::notify_game_hook(
        [](const std::string& game, std::uint32_t code) {
          std::lock_guard lock(r.mutex);
          r.exits.emplace_back(game, code);
          r.changed.notify_all();
        },
        [](const std::string&) {
          std::lock_guard lock(r.mutex);
          ++r.started;
          r.changed.notify_all();
        });
    return true;
  }();
  (void)filled;
  return r;
}

}  // namespace qlm::test
