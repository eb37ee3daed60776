#include "launch/process/frame_hooks.hpp"

#include "launch/adapters/adapter_records.hpp"
#include "launch/process/game_jobs.hpp"
#include "launch/process/running_game.hpp"

namespace qlm::launch {

bool game_runs_or_starts() {
  const auto& adapter = adapter_launch_state();
  return running_game_pid().load() != 0 || direct_start_in_progress().load() ||
         adapter.launch_in_progress() || adapter.pid() != 0 || job_has_active_processes();
}

}  // namespace qlm::launch
