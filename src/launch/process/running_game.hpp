#pragma once
// The process-wide record of a directly started game: its process id, the server it plays on
// and the folder of its session log. Other subsystems read the id without a lock; a value other
// than 0 means a game runs.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qlm::launch {

// The directly started game's process id, 0 when none. Set after its resume; cleared only by
// compare-and-swap from that id (clear_running_game_pid), so an older game's end never clears a
// newer game's id.
std::atomic<std::uint32_t>& running_game_pid();
// Clears the id when it still holds `pid`; true when it did.
bool clear_running_game_pid(std::uint32_t pid);

// The server id the running game plays on ("official" for the official server); none while
// running_game_pid is 0, whatever the slot holds.
void set_running_game_server(std::optional<std::string> server);
std::optional<std::string> running_game_server();

// The session folder of the game that runs now; every log writer that mirrors into the session
// log reads it.
void set_session_log_path(std::optional<std::filesystem::path> folder);
std::optional<std::filesystem::path> session_log_path();

// Held for the whole of one direct start; read without a lock as "a launch is being prepared".
std::atomic<bool>& direct_start_in_progress();

}  // namespace qlm::launch
