#pragma once
// The game-server probes: finding the backend behind a server id, the status request, the policy
// request with a server-scoped bearer, and what the launcher drops when a server is removed.
// Only a selected local server whose warning was accepted is ever asked; the official server and
// realms have no target here and end with CORE_AUTH_CANT_REACH_SERVICE before anything is sent.
#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "platform/credentials/credential_store.hpp"
#include "platform/credentials/secret_text.hpp"
#include "platform/http/http_client.hpp"
#include "servers/backend_replies.hpp"
#include "servers/native_policy.hpp"
#include "servers/server_address.hpp"

namespace qlm::servers {

class LocalServerConsent;

inline constexpr std::chrono::milliseconds kGameServerConnectTimeout{4'000};
inline constexpr std::chrono::milliseconds kGameServerRequestTimeout{10'000};

// The one client of every game-server request, built on first use with a target and kept: 4 s to
// connect, 10 s per request, no redirects followed, no User-Agent. No target:
// CORE_AUTH_CANT_REACH_SERVICE; a client that cannot be built: CORE_AUTH_SECURE_CONNECTION.
[[nodiscard]] std::expected<std::shared_ptr<platform::HttpClient>, app::CodedError> auth_http_client(
    const std::optional<LocalServerBackend>& target);

// The backend of the server the interface names (none: the effective selection): none for the
// official server and realms; CORE_SERVERS_WARNING_FIRST for a local server whose warning was
// not accepted; the selection and entry errors of selected_local_backend.
[[nodiscard]] std::expected<std::optional<LocalServerBackend>, app::CodedError> resolve_auth_server(
    const std::filesystem::path& data_dir, const LocalServerConsent& consent,
    std::optional<std::string_view> server_id);

// GET {backendUrl}/launcher/v1/status with no headers of its own.
[[nodiscard]] std::expected<NativeServerStatus, app::CodedError> fetch_server_status(
    const std::optional<LocalServerBackend>& target);

// A bearer issued for one game server. Only such a token is ever sent to a backend the player
// added: never the account's access or refresh token.
struct ServerScopedToken {
  std::string server_id;
  platform::SecretText token;
};

// GET {backendUrl}/launcher/v1/policy with "Authorization: Bearer TOKEN" (marked sensitive).
// A token scoped to another server, or one shaped like an account token, is refused before
// anything is sent (CORE_AUTH_SESSION_CHANGED).
[[nodiscard]] std::expected<NativePolicy, app::CodedError> fetch_server_policy(
    const std::optional<LocalServerBackend>& target, const ServerScopedToken& token);

// Drops what the launcher keeps for a removed server: its warning acceptance and, for a local
// server whose id passes the id rule, its saved session (even when its stored address is damaged).
// Never fails.
void forget_server_session(const ServerEntry& removed, LocalServerConsent& consent,
                           platform::CredentialStore& credentials);

}  // namespace qlm::servers
