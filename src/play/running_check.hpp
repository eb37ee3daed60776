#pragma once
// Whether the game runs: a launch in progress through the adapter, or the game's executable of
// one of the known game folders among the running processes (game server instances left out).
// Also the run watch that tells the interface once a started game is gone: a look every two
// seconds, each a delayed task of the application, so it ends with the application.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/app.hpp"

namespace qlm::play {

inline constexpr std::chrono::seconds kRunWatchInterval{2};
inline constexpr std::uint32_t kUnknownAnswersRepeated = 5;

// Two paths name one file: the same text once trailing separators are dropped, or the same
// canonical path on disk.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// The game executable of the extra folder, of the quietly resolved game folder and of the
// install configuration, each once.
std::vector<std::filesystem::path> game_exe_candidates(const std::optional<std::filesystem::path>& extra);

struct GameProcessCheck {
  std::optional<std::string> launch_game;  // the game of the adapter launch in progress
  bool running = false;                    // the game's executable runs
};
// One process listing; a listing that fails repeats the last answer five times in a row, then
// answers not running.
GameProcessCheck game_process_check(const std::vector<std::filesystem::path>& candidates);

bool is_game_running_for(const std::optional<std::filesystem::path>& extra, std::string_view game_id);

// Starts the watch unless one runs; true when it started one. It tells the game-run notifier once
// the game is gone, only while the application behind `link` stands.
bool start_game_run_watch(std::shared_ptr<fw::AppLink> link, std::vector<std::filesystem::path> candidates);
// The same watch over the caller's look (true while the game runs), every `interval`.
bool start_run_watch(std::shared_ptr<fw::AppLink> link, std::chrono::milliseconds interval,
                     std::function<bool()> runs);
bool game_run_watch_running();

}  // namespace qlm::play
