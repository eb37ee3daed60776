#pragma once
// Realm presence: while the game runs on a realm, one unnamed thread tells the network's game
// backend every 30 s that the player is still there, and once more when the player leaves. What
// it learns goes to the game session's log, never to the interface.
//
// The network's game backend does not serve the launcher yet: the presence step forms its
// address and answers GRAVEWIND_LAUNCH_UNAVAILABLE without sending anything.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "servers/backend_replies.hpp"

namespace qlm::servers {

inline constexpr std::string_view kPresenceHeartbeatPath = "/launcher/v1/realms/presence/heartbeat";
inline constexpr std::string_view kPresenceLeavePath = "/launcher/v1/realms/presence/leave";

// The request step: a path in, the reply body or a coded error out.
using PresenceStep = std::function<std::expected<std::string, app::CodedError>(std::string_view path)>;

[[nodiscard]] std::expected<std::string, app::CodedError> unavailable_presence_step(std::string_view path);

struct PresenceOptions {
  std::chrono::milliseconds interval{30'000};
  PresenceStep step = unavailable_presence_step;
  // The play flow's running-game record: the running game's process id, 0 when none runs (read
  // without a lock). Not "a game runs or starts": a leftover process or a second launch must not
  // keep the presence of a game that has ended.
  std::function<std::uint32_t()> running_game_pid;
  // The current game session's folder, and the append to its log (the session log sink by default).
  std::function<std::optional<std::filesystem::path>()> session_folder;
  std::function<void(const std::filesystem::path&, std::string_view)> append_session_log;
};

// The options of this system: the play flow's run state and the session log sink.
PresenceOptions default_presence_options();

// Starts the thread for the realm; a thread started earlier is stopped (it still sends its leave).
void start_realm_presence(std::string realm_name, PresenceOptions options = default_presence_options());
// Stops the current thread without waiting for its leave; nothing to do when none runs.
void stop_realm_presence();

// "realm presence: " follows this text in the session log.
std::string presence_status_text(const PresenceView& view, std::string_view realm_name);

}  // namespace qlm::servers
