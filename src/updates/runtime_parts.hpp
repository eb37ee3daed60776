#pragma once
// The neighbours the runtime update works with. The defaults are this launcher's own: the
// manifest's address step and the session token step have no source yet, so every check and
// install ends there; tests hand in an address and a token step of their own to run the rest
// against their fakes.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "framework/app.hpp"
#include "platform/credentials/secret_text.hpp"
#include "servers/server_resolution.hpp"
#include "updates/runtime_lock.hpp"

namespace qlm::updates {

struct RuntimeParts {
  fw::App* app = nullptr;
  // The manifest's address for a channel, or its code.
  std::function<std::expected<std::string, app::CodedError>(std::string_view channel)> manifest_url;
  // The session token that goes with a non-stable channel's requests (blocking work).
  std::function<std::expected<platform::SecretText, app::CodedError>(std::string_view channel)> token_request;
  // Forgets the official server's saved game session, before the token is asked for again.
  std::function<void()> clear_official_session;
  // The address that download addresses must share scheme, host and port with.
  std::string reference_url;
  // Whether a process of the game runs.
  std::function<std::expected<bool, app::CodedError>()> game_running;
  std::optional<std::filesystem::path> ledger_path;
  // How long a runtime update waits for the runtime lock before it answers busy.
  std::chrono::milliseconds lock_wait = kRuntimeLockWait;
  // Lines for the launcher log ("[runtime update] ...").
  std::function<void(std::string_view)> log_line;
};

RuntimeParts default_runtime_parts(fw::App* app);

// This release's token request: always GRAVEWIND_LAUNCH_UNAVAILABLE.
[[nodiscard]] std::expected<platform::SecretText, app::CodedError> runtime_token_request(
    std::string_view channel);

// The folder that holds Ashveil.dll for the server (overlay::resolve_game_binaries_dir over the
// server's folder refusal and game executable).
[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> resolve_game_binaries_dir(
    const servers::ResolvedServer& server);

}  // namespace qlm::updates
