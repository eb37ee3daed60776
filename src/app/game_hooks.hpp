#pragma once
// The process-wide slots through which the frame reaches the play flow and the first-run flow,
// which are built later and fill them once. An empty slot (a test's frame without those parts):
// no game counts as running and there is nothing to stop or end.
#include <cstdint>
#include <expected>
#include <string>

#include "app/coded_error.hpp"
#include "framework/app.hpp"
#include "framework/once_slot.hpp"

namespace qlm::app {

inline constexpr std::uint32_t kGameJobExitCode = 58114;

struct GameHooks {
  // The play flow's records or a game job say a game runs.
  fw::OnceSlot<bool()> game_running;
  // The process id of the game the play flow started and watches; 0 when none runs.
  fw::OnceSlot<std::uint32_t()> running_game_pid;
  // Ends the game jobs with the given exit code.
  fw::OnceSlot<std::expected<void, CodedError>(std::uint32_t)> terminate_game_jobs;
  fw::OnceSlot<void()> stop_guard_loop;
  fw::OnceSlot<void()> clear_guard_state;
  // Starts the first-run thread once per process; later calls do nothing.
  fw::OnceSlot<void(fw::App&, bool)> spawn_first_run_thread;
  // The selected server's key for session history: "official", the selected realm's id or the
  // selected local server's id; the coded error of a damaged selected entry.
  fw::OnceSlot<std::expected<std::string, CodedError>()> selected_server_key;
};

GameHooks& game_hooks();

// Whether a game counts as running (false while the play flow has not filled its slot).
bool game_is_running();
// The running game's process id (0 while the play flow has not filled its slot).
std::uint32_t running_game_pid_now();

}  // namespace qlm::app
