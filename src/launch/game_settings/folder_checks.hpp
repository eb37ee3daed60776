#pragma once
// Three small pure checks that other parts of the launcher use: the game's install folder from a
// path inside its executable or project folder, which inherited environment variables a program
// the launcher starts may see, and whether a founder membership is still open.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "launch/process/environment_entry.hpp"

namespace qlm::launch {

// The path without its last n (1 to 3) components when they are Morrow, Binaries, Win64 (the
// first n of them, in any letter case) and something lies above them; else none.
std::optional<std::filesystem::path> match_path_tail(const std::filesystem::path& path, int n);

// The entry an inherited variable gives a started program (its name as lossy text), or none when
// it is dropped: names that are empty or hold "=" or NUL, and the launcher's own variables
// (platform::is_launcher_variable, the one rule of what stays with the launcher).
std::optional<EnvironmentEntry> child_environment_entry(std::string_view name, std::string_view value);

// True when the membership is for the game (exact) and its state is processing, scheduled or active.
bool is_open_founder_membership(std::string_view game_id, std::string_view membership_game_id,
                                std::string_view state);

}  // namespace qlm::launch
