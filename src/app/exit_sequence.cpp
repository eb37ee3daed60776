/*
 * Decides what a run event does to the launcher's life. A requested exit is either refused, which
 * keeps the process and starts the watcher that rebuilds the main window, or it runs the clean-up;
 * the final exit event runs the clean-up too. exit_started_ lets one caller through and also ends
 * refusals, and a watcher's look that begins after it is set rebuilds nothing. The clean-up stops
 * the guard loop, ends the game jobs and then clears the guard state, skipping hooks that are
 * empty.
 */
#include "app/exit_sequence.hpp"

#include "app/game_hooks.hpp"
#include "app/log_writer.hpp"
#include "app/main_thread_call.hpp"
#include "app/main_window.hpp"
#include "platform/process_facts.hpp"

namespace qlm::app {
namespace {

// Counts looks that found no window over the whole process, not per refusal; past it the watcher
// builds nothing and waits for the game to end.
constexpr std::uint32_t kRebuildBudget = 5;

std::string elapsed_ms(std::chrono::steady_clock::time_point since) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
  return std::to_string(ms.count());
}

// One stage between its "begin" and "done" lines.
template <class F>
void run_stage(std::string_view stage, F&& action) {
  const auto begin = std::chrono::steady_clock::now();
  // Written before the action, so a begin line without its done line shows the stage that hung or
  // threw.
  log_exit_stage(stage, "begin");
  action();
  log_exit_stage(stage, "done elapsedMs=" + elapsed_ms(begin));
}

}  // namespace

ExitSequence& exit_sequence() {
  static ExitSequence sequence;
  return sequence;
}

void on_run_event(fw::App& app, fw::RunEvent& event) { exit_sequence().on_run_event(app, event); }

void ExitSequence::on_run_event(fw::App& app, fw::RunEvent& event) {
  switch (event.kind) {
    case fw::RunEvent::Kind::exit:
      exit_cleanup(app.context().package.version);
      break;
    case fw::RunEvent::Kind::exit_requested:
      if (exit_refusal_check(app, event.exit_code)) {
        event.prevent_exit = true;
      } else {
        exit_cleanup(app.context().package.version);
      }
      break;
    case fw::RunEvent::Kind::window_close_requested:
      // Only noted here for the log line of a later refusal.
      if (event.window_label == kMainLabel) main_close_requested_.store(true);
      break;
    default:
      break;
  }
}

bool ExitSequence::exit_refusal_check(fw::App& app, std::optional<int> code) {
  // The test is for a code being present, not for its value, so an exit with code 0 goes through
  // even while a game runs.
  if (code || !game_is_running() || exit_started_.load()) return false;
  // Read and cleared in one step, so a close request is reported by one refusal only.
  const bool close_requested = main_close_requested_.exchange(false);
  log_exit_event(
      std::string("launcher exit refused: the window went away without an explicit exit while a game runs "
                  "(closeRequested=") +
      (close_requested ? "true" : "false") + "); keeping the game and rebuilding the window");
  rebuild_main_window(app);
  return true;
}

void ExitSequence::rebuild_main_window(fw::App& app) {
  // A refusal that comes while a watcher runs adds no second one; the last callback below clears
  // the flag so that a later refusal can start a new watcher.
  if (rebuild_watcher_running_.exchange(true)) return;
  // Each look is a delayed task of the application: the watch ends with it, and reaches it only
  // while it stands.
  auto link = app.link();
  app.runtime().repeat_after(
      std::chrono::milliseconds(0), rebuild_interval_, link,
      [this, link] { return link->read([this](fw::App& app) { return watch_step(app); }); },
      [this] { rebuild_watcher_running_.store(false, std::memory_order_release); });
}

bool ExitSequence::watch_step(fw::App& app) {
  if (exit_started_.load()) return false;
  if (app.window(kMainLabel)) return false;
  // Counted before the attempt, so failed builds use up the budget as well: the fifth look without
  // a window has n = 5 and still builds, the sixth has n = 6 and goes on to the game check.
  const std::uint32_t n = window_rebuild_count_.fetch_add(1) + 1;
  if (n <= kRebuildBudget) {
    // Windows are built on the main thread; the watcher waits for the answer.
    auto built = run_on_main(app, [&app] { return create_main_window(app); });
    if (built && *built) {
      log_exit_event("launcher window rebuilt (rebuild=" + std::to_string(n) + ")");
      return false;
    }
    // An empty outer result means the main thread gave no answer; otherwise the inner result
    // carries the build's own error.
    const std::string error = built ? built->error() : "the event loop did not answer";
    log_exit_event("launcher window rebuild failed (rebuild=" + std::to_string(n) + "): " + error);
  } else if (!game_is_running()) {
    log_exit_event("launcher window not rebuilt and the game has ended; exiting the launcher");
    app.request_exit(0);
    return false;
  }
  // Reached after a failed build, or with the budget spent while a game still runs.
  return true;
}

void ExitSequence::exit_cleanup(std::string_view version) {
  // The exchange picks the one caller that cleans up, so an exit event that follows a granted exit
  // request only logs.
  if (exit_started_.exchange(true)) {
    log_exit_stage("duplicate", "cleanup already ran for this process; ignoring the repeated exit event");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  log_exit_stage("exit", "launcher version=" + std::string(version) +
                             " pid=" + std::to_string(platform::current_process_id()));
  run_stage("guard_loop_stop", [] {
    if (const auto* stop = game_hooks().stop_guard_loop.get()) (*stop)();
  });
  {
    const auto begin = std::chrono::steady_clock::now();
    log_exit_stage("terminate_job", "begin");
    // A failure to end the jobs is logged between the begin and done lines and does not keep the
    // next stage from running.
    if (const auto* terminate = game_hooks().terminate_game_jobs.get()) {
      if (auto ended = (*terminate)(kGameJobExitCode); !ended)
        log_exit_stage("terminate_job", "error=" + ended.error().text());
    }
    log_exit_stage("terminate_job", "done elapsedMs=" + elapsed_ms(begin));
  }
  run_stage("guard_clear", [] {
    if (const auto* clear = game_hooks().clear_guard_state.get()) (*clear)();
  });
  log_exit_stage("complete", "elapsedMs=" + elapsed_ms(start));
}

// Leaves rebuild_watcher_running_ alone, since the watcher's own last callback clears it.
void ExitSequence::reset_for_tests() {
  exit_started_.store(false);
  main_close_requested_.store(false);
  window_rebuild_count_.store(0);
}

}  // namespace qlm::app
