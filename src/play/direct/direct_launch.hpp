#pragma once
// The direct start of the game's own executable against the chosen server, with a game session
// from that server's game backend. The command `secure_launch` does not run it in this release,
// and inside it the game-backend token step refuses with "GRAVEWIND_LAUNCH_UNAVAILABLE", so it is
// reached only by its tests, which hand in a token step of their own. It is a room of its own
// (play/direct/): the play flow's live road includes nothing of it (play/floors.txt).
//
// A bearer goes only to a game backend the launcher may ask: a local server whose warning the
// player accepted, with a token scoped to that server. The official backend and realms have no
// such target yet, and their requests end with CORE_AUTH_CANT_REACH_SERVICE before anything is
// sent.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"
#include "framework/app.hpp"
#include "overlay/applied_record.hpp"
#include "platform/child_process.hpp"
#include "platform/credentials/secret_text.hpp"
#include "play/direct/runtime_release.hpp"
#include "servers/server_resolution.hpp"

namespace qlm::play {

inline constexpr std::string_view kLaunchUnavailable = "GRAVEWIND_LAUNCH_UNAVAILABLE";
inline constexpr std::string_view kTestRuntimeLaneLeft = "TEST_RUNTIME_LANE_LEFT";
inline constexpr std::string_view kLauncherVersion = "0.0.68";

// What the token step answers: the bearer for the game backend of one server and the player.
struct GameBackendToken {
  std::string server_id;  // the server the token is scoped to
  platform::SecretText token;
  std::string account_id;
  std::string display_name;
};

// This release's token step: always "GRAVEWIND_LAUNCH_UNAVAILABLE".
[[nodiscard]] std::expected<GameBackendToken, app::CodedError> issue_game_backend_token(
    std::string_view server_id);

// The neighbours the direct start works with; the defaults are this launcher's own. Tests hand
// in their own token step (and whatever else they need to steer).
struct DirectLaunchParts {
  fw::App* app = nullptr;
  std::function<servers::ResolvedServer()> active_server;
  std::function<bool(std::string_view server_id)> local_warning_accepted;
  std::function<bool()> base_install_running;
  // The runtime update of the selected server; empty: no runtime update stands here, so no
  // release is installed.
  std::function<std::expected<std::optional<RuntimeRelease>, app::CodedError>(std::string_view channel,
                                                                              const servers::ResolvedServer&)>
      run_runtime_update;
  // Waits for the runtime lock and holds it while the returned value lives; null: it stayed busy
  // past its bound (an empty slot: no lock).
  std::function<std::shared_ptr<void>()> wait_runtime_lock;
  // The applied overlay record of the game folder holding the executable's folder; empty: none.
  std::function<std::optional<overlay::Applied>(const std::filesystem::path& binaries_folder)>
      applied_overlay;
  std::function<std::expected<GameBackendToken, app::CodedError>(std::string_view server_id)> issue_token =
      issue_game_backend_token;
  std::vector<platform::Mitigation> mitigations = platform::direct_start_mitigations();
};

DirectLaunchParts default_direct_launch_parts(fw::App* app);

// The whole preparation and start; success once the game runs and is watched.
[[nodiscard]] std::expected<void, app::CodedError> launch_game_secure(std::string_view expected_channel,
                                                                      const DirectLaunchParts& parts);

// What the command would run behind its refusal: the launch, run once more when it left the test
// runtime lane.
[[nodiscard]] std::expected<void, app::CodedError> secure_launch_body(std::string_view expected_channel,
                                                                      const DirectLaunchParts& parts);

}  // namespace qlm::play
