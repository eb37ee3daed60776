#pragma once
// Getting a channel's runtime manifest from the game backend: the one request and its sorting,
// the session token step, and the two joined with one renewal after a 401.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/coded_error.hpp"
#include "platform/credentials/secret_text.hpp"
#include "updates/runtime_manifest.hpp"
#include "updates/runtime_parts.hpp"

namespace qlm::updates {

inline constexpr std::size_t kManifestBodyLimit = 4 * 1024 * 1024;

struct NothingPublished {};
struct Unauthorized {};
using FetchOutcome = std::variant<RuntimeManifest, NothingPublished, Unauthorized, app::CodedError>;

// GET of the channel's address (20 s), "Bearer TOKEN" when a token is given: 404 and 204 nothing
// published, 401 after a token unauthorised, other statuses CORE_UPDATES_UPDATE_UNAVAILABLE, no
// answer CORE_UPDATES_CANT_REACH_UPDATE, a body that is no manifest (or over 4 MiB)
// CORE_UPDATES_MANIFEST_READ.
FetchOutcome fetch_runtime_manifest(const RuntimeParts& parts, std::string_view channel,
                                    const std::optional<platform::SecretText>& token);

// None for exactly "stable"; else the token request's answer (CORE_AUTH_SESSION_TASK when it
// aborts).
[[nodiscard]] std::expected<std::optional<platform::SecretText>, app::CodedError> runtime_session_token(
    const RuntimeParts& parts, std::string_view channel);

struct FetchedManifest {
  RuntimeManifest manifest;
  std::optional<platform::SecretText> token;
};
// A code, nothing published (none), or the manifest with the token that fetched it. After a 401
// the official session is forgotten and the token asked for once more; a second 401 is
// CORE_AUTH_SESSION_EXPIRED.
[[nodiscard]] std::expected<std::optional<FetchedManifest>, app::CodedError> runtime_manifest_with_session(
    const RuntimeParts& parts, std::string_view channel);

}  // namespace qlm::updates
