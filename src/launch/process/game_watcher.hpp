#pragma once
// The watcher of a directly started game: one thread that waits for the game to end, completes
// the launch's session record, stops realm presence, tells the interface ("game-exited" with the
// exit code) and gives the launcher's window back.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "app/event_table.hpp"
#include "framework/app.hpp"
#include "launch/logs/session_logs.hpp"
#include "platform/child_process.hpp"

namespace qlm::launch {

using app::kGameExitedEvent;

struct WatchedGame {
  std::filesystem::path session_folder;
  std::filesystem::path game_folder;
  fw::App* app = nullptr;
  platform::ChildProcess process;
  std::uint32_t pid = 0;
  LaunchSessionRecord record;
  std::chrono::system_clock::time_point started;
};

// Completes the record of an ended game: exit code and time, written into the session folder,
// then the port logs copied.
void finish_session_record(LaunchSessionRecord& record, std::uint32_t exit_code,
                           const std::filesystem::path& session_folder,
                           const std::filesystem::path& game_folder,
                           std::chrono::system_clock::time_point started);

// The body of the watcher thread.
void watch_game_exit(WatchedGame game);
// Starts it on a thread of its own; false when the thread could not be started (the game still
// runs in its job and ends with the launcher).
bool start_game_watcher(WatchedGame game);

}  // namespace qlm::launch
