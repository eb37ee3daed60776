#pragma once
// The launch driver: every check before the starter program starts, the launch ticket, the
// placeholders of its arguments, the start itself, and the two threads that follow the started
// program ("game-started-signal" reads its start line, "game-adapter-wait" waits for its end).
// Runs on the pool for blocking work; answers once the program runs, never waits for the game.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"
#include "framework/json.hpp"
#include "launch/adapters/adapter_records.hpp"
#include "play/adapter_process.hpp"
#include "platform/credentials/secret_text.hpp"
#include "platform/unique_fd.hpp"
#include "qlmid/launch_ticket.hpp"

namespace qlm::play {

// A ticket of the real ticket's shape and a device id of a version-4 UUID's, for the dry run.
inline constexpr std::string_view kDryRunDeviceId = "00000000-0000-4000-8000-000000000000";
std::string dry_run_ticket();

struct AdapterLaunchContext {
  std::function<std::expected<PinnedStarter, launch::AdapterError>(const std::filesystem::path&,
                                                                   const std::vector<launch::StarterPin>&)>
      pin = pin_starter;
  std::function<std::expected<bool, app::CodedError>(std::string_view game_id)> decide_new_game_account;
  std::function<std::expected<qlmid::LaunchTicket, app::CodedError>(
      std::string_view service_id, std::string_view platform, bool create_game_account)>
      issue_play_ticket;
  std::function<std::optional<app::CodedError>()> hold_reason;
  std::function<std::expected<void, app::CodedError>(const platform::ChildProcess*)> bind_job;
  launch::AdapterLaunchState* state = &launch::adapter_launch_state();
  std::string platform = "windows";
  // The starter file is held open while the starter starts (the main game only); the caller
  // owns the slot and closes what it holds after the call.
  bool hold_starter_file = false;
  std::optional<platform::UniqueFd>* starter_file_slot = nullptr;
  // The maintenance gate: `fresh` fetches the game's state first.
  std::function<std::optional<app::CodedError>(std::string_view game_id, bool fresh)> maintenance;
  // Whether a game job still has a live process (the start line counts only then).
  std::function<bool()> job_active;
  // Called once the program started and again when it ended (the launch hook).
  std::function<void()> launch_changed;
};

// Every "{ticket}" replaced by the ticket, then every "{device_id}" by the device id.
std::string substitute_launch_placeholders(std::string_view argument, std::string_view ticket,
                                           std::string_view device_id);

// The substituted arguments on the program's command line; CORE_GAME_ADAPTER_INVALID when an
// argument cannot be carried unchanged.
[[nodiscard]] std::expected<platform::SecretText, app::CodedError> build_adapter_command_line(
    const launch::GameAdapter& row, std::string_view ticket, std::string_view device_id);

[[nodiscard]] std::expected<void, app::CodedError> launch_with_adapter(AdapterLaunchContext& context,
                                                                       const launch::AdapterTable& table,
                                                                       std::string_view game_id);

// game_adapters_status: each known game id in catalog order with its row's enabled flag, for a
// table without a game folder.
fw::Json adapter_status_list();

}  // namespace qlm::play
