/*
 * Fetches a channel's runtime manifest, with a session token for every channel but "stable". One
 * function makes the request and sorts the result into four outcomes; another obtains the token.
 * The joining function runs both in a loop of at most two rounds, the second with the session
 * cleared, and hands back the token that worked along with the manifest.
 */
#include "updates/runtime_fetch.hpp"

#include "updates/runtime_files.hpp"
#include "platform/http/bearer_value.hpp"

namespace qlm::updates {
namespace {

constexpr std::chrono::milliseconds kManifestTimeout{20'000};

void line(const RuntimeParts& parts, const std::string& text) {
  if (parts.log_line) parts.log_line(text);
}

}  // namespace

FetchOutcome fetch_runtime_manifest(const RuntimeParts& parts, std::string_view channel,
                                    const std::optional<platform::SecretText>& token) {
  auto url = parts.manifest_url ? parts.manifest_url(channel)
                                : std::expected<std::string, app::CodedError>(
                                      std::unexpected(app::CodedError("CORE_GRAVEWIND_MODULE_PENDING")));
  if (!url) return url.error();
  auto client = runtime_http_client(kManifestTimeout);
  if (!client) {
    line(parts, "[runtime update] client build failed: " + client.error());
    return app::CodedError("CORE_UPDATES_CANT_REACH_UPDATE");
  }
  platform::HttpRequest request;
  request.url = *url;
  if (token) request.headers.push_back({"Authorization", platform::bearer_value(token->reveal()), true});
  request.body_limit = kManifestBodyLimit;
  auto reply = (*client)->send(request);
  // The header holds its own plain copy of the token, so it is overwritten right after the send,
  // before any of the returns below. It is the only header added, so back() finds it.
  if (token) platform::wipe_string(request.headers.back().value);
  if (!reply && reply.error().kind == platform::HttpFailureKind::Network) {
    line(parts, "[runtime update] fetch failed for " + *url + ": " + reply.error().message);
    return app::CodedError("CORE_UPDATES_CANT_REACH_UPDATE");
  }
  // A failure other than Network still carries the server's status. A 200 whose body went over the
  // limit therefore passes the status tests and ends as CORE_UPDATES_MANIFEST_READ below.
  const long status = reply ? reply->status : reply.error().status;
  if (status == 404 || status == 204) return NothingPublished{};
  // Without a token, a 401 falls through to the general status error, since there is no session to
  // renew.
  if (status == 401 && token) return Unauthorized{};
  if (status < 200 || status > 299) {
    line(parts, "[runtime update] server returned " + std::to_string(status) + " for " + *url);
    return app::CodedError("CORE_UPDATES_UPDATE_UNAVAILABLE");
  }
  if (!reply) {
    line(parts, "[runtime update] manifest parse failed: " + reply.error().message);
    return app::CodedError("CORE_UPDATES_MANIFEST_READ");
  }
  auto manifest = parse_runtime_manifest(reply->body);
  if (!manifest) {
    line(parts, "[runtime update] manifest parse failed: " + manifest.error());
    return app::CodedError("CORE_UPDATES_MANIFEST_READ");
  }
  return std::move(*manifest);
}

[[nodiscard]] std::expected<std::optional<platform::SecretText>, app::CodedError> runtime_session_token(
    const RuntimeParts& parts, std::string_view channel) {
  if (channel == "stable") return std::nullopt;
  try {
    if (!parts.token_request) return std::unexpected(app::CodedError("GRAVEWIND_LAUNCH_UNAVAILABLE"));
    auto token = parts.token_request(channel);
    if (!token) return std::unexpected(token.error());
    return std::optional<platform::SecretText>(std::move(*token));
  } catch (...) {
    // Anything the token request throws becomes a code here, so the caller has only one kind of
    // failure to handle.
    return std::unexpected(app::CodedError("CORE_AUTH_SESSION_TASK"));
  }
}

[[nodiscard]] std::expected<std::optional<FetchedManifest>, app::CodedError> runtime_manifest_with_session(
    const RuntimeParts& parts, std::string_view channel) {
  // For "stable" no token is sent, so Unauthorized cannot occur and the first round always
  // returns.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1 && parts.clear_official_session) parts.clear_official_session();
    auto token = runtime_session_token(parts, channel);
    if (!token) return std::unexpected(token.error());
    auto outcome = fetch_runtime_manifest(parts, channel, *token);
    if (auto* code = std::get_if<app::CodedError>(&outcome)) return std::unexpected(*code);
    if (std::holds_alternative<NothingPublished>(outcome)) return std::nullopt;
    // Unauthorized matches none of these tests, so it alone leads to the next round or, after the
    // second, to the expired-session error.
    if (auto* manifest = std::get_if<RuntimeManifest>(&outcome))
      return std::optional<FetchedManifest>(FetchedManifest{std::move(*manifest), std::move(*token)});
  }
  return std::unexpected(app::CodedError("CORE_AUTH_SESSION_EXPIRED"));
}

}  // namespace qlm::updates
