#pragma once
// The starter program's one message to the launcher: the line "game-started" on its standard
// output once the game is up. Anything else it prints is read and dropped, so the program never
// blocks on a full pipe.
#include <functional>
#include <string>

#include "platform/unique_fd.hpp"

namespace qlm::launch {

inline constexpr std::size_t kStartLineLimit = 63;  // bytes before the line feed
inline constexpr std::size_t kStartLinesBeforeGiveUp = 8;

// Reads `fd` one byte at a time until the line "game-started" (a carriage return before the line
// feed allowed); gives up on a 64th byte in one line, on the 8th other line, at the end of the
// output or a read error. Then reads and drops the rest up to the end. Does not close `fd`.
bool read_start_signal(platform::NativeFile fd);

// The same watch; when the signal comes, the game-started hook (when registered) is called with the
// game id at once, before the rest is drained, if `job_active` says a game job has a live process.
void watch_game_started(platform::NativeFile fd, const std::string& game_id,
                        const std::function<bool()>& job_active);

}  // namespace qlm::launch
