#include "launch/process/frame_hooks.hpp"

#include "app/game_hooks.hpp"
#include "launch/adapters/adapter_records.hpp"
#include "launch/guard_loop/guard_loop.hpp"
#include "launch/process/session_log_mirror.hpp"
#include "launch/process/game_jobs.hpp"
#include "launch/process/running_game.hpp"

namespace qlm::launch {

bool game_runs_or_starts() {
  const auto& adapter = adapter_launch_state();
  return running_game_pid().load() != 0 || direct_start_in_progress().load() || adapter.launch_in_progress() ||
         adapter.pid() != 0 || job_has_active_processes();
}

void fill_frame_game_hooks() {
  auto& hooks = app::game_hooks();
  (void)hooks.game_running.fill([] { return game_runs_or_starts(); });
  (void)hooks.running_game_pid.fill([] { return running_game_pid().load(); });
  (void)hooks.terminate_game_jobs.fill([](std::uint32_t code) { return terminate_game_jobs(code); });
  (void)hooks.stop_guard_loop.fill([] { guard_stop_requested().store(true); });
  (void)hooks.clear_guard_state.fill([] { stop_guard_loop(); });
  install_session_log_mirror();
}

}  // namespace qlm::launch
