#pragma once
// Whether the game runs, as the system's process list shows it: processes of the game's program
// file, with game server instances (started with "-server") left out.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"

namespace qlm::launch {

inline constexpr std::string_view kGameImageName = "Gravewind-Win64-Shipping.exe";

struct GameProcessEntry {
  std::optional<std::string> command_line;
};

struct ProcessEntry {
  std::uint32_t pid = 0;
  std::optional<std::string> image_path;
  std::optional<std::string> command_line;
};

// Whether a command line holds the word "-server" (any letter case; words split at Unicode
// white space): a game server instance, not the player's game.
bool is_server_instance(std::string_view command_line);

// The game's processes; "CORE_LAUNCH_PROCESS_CHECK" (logged) when the list cannot be taken.
[[nodiscard]] std::expected<std::vector<GameProcessEntry>, app::CodedError> list_game_processes();
// A directly started game runs, or a game process that is not a server instance (one whose
// command line cannot be read counts).
[[nodiscard]] std::expected<bool, app::CodedError> is_game_process_running();
// Any game process at all, server instances included; running_game_pid is not looked at.
[[nodiscard]] std::expected<bool, app::CodedError> any_game_process();
// Live processes of the program file name `image_name`, with their paths for the caller to compare.
[[nodiscard]] std::expected<std::vector<ProcessEntry>, app::CodedError> find_game_process_by_path(
    std::string_view image_name);
std::optional<std::string> read_process_command_line(std::uint32_t pid);

}  // namespace qlm::launch
