#pragma once
// The run-event callback, the refusal of an unasked exit while a game runs, the main window's
// rebuild watcher and the exit clean-up that runs once per process into launcher-exit.log.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/app.hpp"
#include "framework/run_event.hpp"

namespace qlm::app {

class ExitSequence {
 public:
  explicit ExitSequence(std::chrono::milliseconds rebuild_interval = std::chrono::seconds(2))
      : rebuild_interval_(rebuild_interval) {}

  void on_run_event(fw::App& app, fw::RunEvent& event);
  // True when the exit is refused (no code, a game runs, the clean-up has not begun); the window
  // is then rebuilt.
  bool exit_refusal_check(fw::App& app, std::optional<int> code);
  // One watcher at a time: a look at once and then every rebuild interval, as delayed tasks of
  // the application, so it ends with it.
  void rebuild_main_window(fw::App& app);
  // Runs the stages once; later calls log the duplicate stage. Safe from any thread.
  void exit_cleanup(std::string_view version);

  bool exit_started() const { return exit_started_.load(); }
  bool watcher_running() const { return rebuild_watcher_running_.load(std::memory_order_acquire); }
  std::uint32_t rebuild_count() const { return window_rebuild_count_.load(); }
  // Puts the sequence back before any exit, so each test of a binary starts with a launcher that
  // is not closing whatever the test before it ran. Only while no watcher runs.
  void reset_for_tests();

 private:
  // One look; true when the watcher looks again.
  bool watch_step(fw::App& app);

  std::chrono::milliseconds rebuild_interval_;
  std::atomic<bool> exit_started_{false};
  std::atomic<bool> main_close_requested_{false};
  std::atomic<bool> rebuild_watcher_running_{false};
  std::atomic<std::uint32_t> window_rebuild_count_{0};
};

// The process's one sequence.
ExitSequence& exit_sequence();

// The run-event callback that `run` registers.
void on_run_event(fw::App& app, fw::RunEvent& event);

}  // namespace qlm::app
