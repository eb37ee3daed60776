#include "launch/process/game_watcher.hpp"

#include <thread>

#include "app/main_window.hpp"
#include "launch/foreground/foreground.hpp"
#include "launch/process/running_game.hpp"
#include "platform/named_thread.hpp"
#include "servers/realm_presence.hpp"

namespace qlm::launch {

void finish_session_record(LaunchSessionRecord& record, std::uint32_t exit_code,
                           const std::filesystem::path& session_folder,
                           const std::filesystem::path& game_folder,
                           std::chrono::system_clock::time_point started) {
  record.exit_code = exit_code;
  record.exited_at = utc_timestamp_now();
  (void)write_session_record(session_folder, record);
  scan_dll_port(game_folder, session_folder, started);
}

void watch_game_exit(WatchedGame game) {
  const std::uint32_t code = game.process.wait();
  if (clear_running_game_pid(game.pid)) set_running_game_server(std::nullopt);
  servers::stop_realm_presence();
  (void)append_session_log(game.session_folder, "exited (code " + std::to_string(code) + ")");
  set_session_log_path(std::nullopt);
  finish_session_record(game.record, code, game.session_folder, game.game_folder, game.started);
  if (game.app) game.app->emit_to(app::kMainLabel, kGameExitedEvent, fw::Json(code));
  restore_launcher_after_game(game.app);
}

bool start_game_watcher(WatchedGame game) {
  return platform::spawn_named_thread(
      "game-watcher", [game = std::move(game)]() mutable { watch_game_exit(std::move(game)); });
}

}  // namespace qlm::launch
