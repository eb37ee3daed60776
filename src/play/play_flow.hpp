#pragma once
// The play flow behind the Play button and an accepted party invite: maintenance, the running
// checks, the game folder, the overlay's pre-play check, the starter files, the adapter row, the
// preparation gate, the runtime's capabilities, the settings written before play and the launch
// driver, then the watcher of the running game. It answers success or one coded error; the
// interface learns of the start from "game-run-changed". Runs on a command task; its heavy steps
// each run as one blocking task, one after the other.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "framework/app.hpp"
#include "launch/adapters/adapter_records.hpp"

namespace qlm::play {

inline constexpr std::string_view kSecureLaunchTask = "CORE_LAUNCH_SECURE_LAUNCH_TASK";
inline constexpr std::string_view kAlreadyRunning = "CORE_LAUNCH_ALREADY_RUNNING";
inline constexpr std::string_view kAlreadyPreparing = "CORE_LAUNCH_ALREADY_PREPARING";
inline constexpr std::string_view kLaunchDisabled = "CORE_GAME_LAUNCH_DISABLED";

// The game's maintenance gate over the managed module state; `fresh` fetches its state first.
// None when play may go on (also without a module state or a news module base).
std::optional<app::CodedError> play_maintenance_gate(fw::App& app, std::string_view game_id, bool fresh);

[[nodiscard]] std::expected<void, app::CodedError> run_play_flow(fw::App& app, std::string_view game_id);

}  // namespace qlm::play
