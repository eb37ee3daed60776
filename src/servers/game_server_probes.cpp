/*
 * Resolves a server id to a backend, then sends status and policy requests to it through one
 * shared HTTP client. Callers are expected to pass the result of `resolve_auth_server` to the
 * fetch functions, since consent is checked there and not again at sending time. Both fetches go
 * through the same stages (client, transport failure, status outside 200 to 299, body reader), and
 * a failure at any of them ends in a launcher code.
 */
#include "servers/game_server_probes.hpp"

#include <mutex>

#include "app/log_writer.hpp"
#include "platform/settings/service_settings.hpp"
#include "qlmid/legacy_saved_session.hpp"
#include "qlmid/token_shape.hpp"
#include "servers/game_server_errors.hpp"
#include "servers/local_server_consent.hpp"
#include "servers/server_list_file.hpp"
#include "platform/http/bearer_value.hpp"

namespace qlm::servers {
namespace {

std::unexpected<app::CodedError> fail(std::string_view code) {
  return std::unexpected(app::CodedError{code});
}

// Looks only at the prefix, so a token of any length that starts like an account credential
// counts.
bool account_token_shape(std::string_view token) {
  using namespace qlmid::token_prefix;
  for (auto prefix : {device, refresh, mfa_challenge, launch_ticket, oauth_code, link_confirmation})
    if (token.starts_with(prefix)) return true;
  return false;
}

}  // namespace

[[nodiscard]] std::expected<std::shared_ptr<platform::HttpClient>, app::CodedError> auth_http_client(
    const std::optional<LocalServerBackend>& target) {
  // The target is tested before the cached client, so a call without one fails even once the
  // client exists. The fetch functions rely on this: after success here they dereference `target`
  // unchecked.
  if (!target) return fail("CORE_AUTH_CANT_REACH_SERVICE");
  static std::mutex lock;
  static std::shared_ptr<platform::HttpClient> shared;
  // Held through the build, so simultaneous first calls end with one client. A failed build leaves
  // `shared` empty and the next call tries again.
  std::lock_guard guard(lock);
  if (shared) return shared;
  platform::HttpClientOptions options;
  options.connect_timeout = kGameServerConnectTimeout;
  options.read_timeout = kGameServerRequestTimeout;
  options.total_timeout = kGameServerRequestTimeout;
  options.allow_plain_http = true;  // normal-form addresses are plain http only for loopback hosts
  options.ca_bundle = platform::service_settings().ca_bundle;
  auto client = platform::HttpClient::create(std::move(options));
  if (!client) return fail("CORE_AUTH_SECURE_CONNECTION");
  shared = std::move(*client);
  return shared;
}

[[nodiscard]] std::expected<std::optional<LocalServerBackend>, app::CodedError> resolve_auth_server(
    const std::filesystem::path& data_dir, const LocalServerConsent& consent,
    std::optional<std::string_view> server_id) {
  auto backend = selected_local_backend(load_servers_file_in(data_dir), server_id);
  if (!backend) return std::unexpected(backend.error());
  // The outer result carries an error, the inner optional a missing backend. Consent is asked only
  // when a backend is present, so an empty one passes through as success.
  if (*backend && !consent.accepted((*backend)->server_id)) return fail("CORE_SERVERS_WARNING_FIRST");
  return backend;
}

[[nodiscard]] std::expected<NativeServerStatus, app::CodedError> fetch_server_status(
    const std::optional<LocalServerBackend>& target) {
  auto client = auth_http_client(target);
  if (!client) return std::unexpected(client.error());
  platform::HttpRequest request;
  request.url = target->backend_url + "/launcher/v1/status";
  auto reply = (*client)->send(request);
  if (!reply) {
    // An oversized body means the server did answer, so it counts as a bad answer, not an
    // unreachable server.
    return fail(reply.error().kind == platform::HttpFailureKind::BodyTooLarge
                    ? "CORE_AUTH_INVALID_RESPONSE"
                    : "CORE_AUTH_CANT_REACH_SERVER");
  }
  if (reply->status < 200 || reply->status > 299) {
    return std::unexpected(map_auth_error_code(reply->status, reply->body, "CORE_AUTH_HEALTH_CHECK"));
  }
  auto status = read_native_server_status(reply->body);
  if (!status) return fail("CORE_AUTH_INVALID_RESPONSE");
  return std::move(*status);
}

[[nodiscard]] std::expected<NativePolicy, app::CodedError> fetch_server_policy(
    const std::optional<LocalServerBackend>& target, const ServerScopedToken& token) {
  auto client = auth_http_client(target);
  if (!client) return std::unexpected(client.error());
  // Checked before the header is built: a token scoped to server "a" is refused when the target is
  // "b".
  if (token.server_id != target->server_id || token.token.empty() ||
      account_token_shape(token.token.reveal())) {
    return fail("CORE_AUTH_SESSION_CHANGED");
  }
  platform::HttpRequest request;
  request.url = target->backend_url + "/launcher/v1/policy";
  request.headers.push_back({"Authorization", platform::bearer_value(token.token.reveal()), true});
  auto reply = (*client)->send(request);
  // Comes before the reply is examined so that a failed send wipes the header value too. It relies
  // on Authorization being the last header pushed.
  platform::wipe_string(request.headers.back().value);
  if (!reply) {
    if (reply.error().kind == platform::HttpFailureKind::BodyTooLarge)
      return fail("CORE_AUTH_INVALID_RESPONSE");
    app::append_launcher_log("[auth register error] " + reply.error().message);
    return fail("CORE_AUTH_CANT_REACH_SERVER");
  }
  if (reply->status < 200 || reply->status > 299) {
    return std::unexpected(map_auth_error_code(reply->status, reply->body, "CORE_AUTH_REFRESH_POLICY"));
  }
  auto policy = read_native_policy(reply->body);
  if (!policy) return fail("CORE_AUTH_INVALID_RESPONSE");
  return std::move(*policy);
}

void forget_server_session(const ServerEntry& removed, LocalServerConsent& consent,
                           platform::CredentialStore& credentials) {
  consent.forget(removed.id);
  // Consent is dropped for every kind, but the id must pass the id rule before it reaches the
  // credential store.
  if (removed.kind != ServerKind::local || !is_entry_id(removed.id)) return;
  (void)qlmid::clear_server_saved_session(credentials, removed.id);
}

}  // namespace qlm::servers
