#pragma once
// The two requests that create and refresh a module session under the module root (the pinned
// social.v1 base without "/social"): POST "/qlm/session" with a "module" launch ticket, and
// POST "/auth/refresh" with the held refresh token. Secrets that pass through are wiped.
#include <nlohmann/json.hpp>
#include <string_view>

#include "game_modules/module_error.hpp"
#include "platform/credentials/secret_text.hpp"

namespace qlm::game_modules {

inline constexpr std::size_t kSessionReplyLimit = 16'384;

struct ModuleTokenPair {
  platform::SecretText access_token;
  platform::SecretText refresh_token;
};

// 16 to 4096 bytes, each visible ASCII (33 to 126).
bool is_module_token(std::string_view text) noexcept;

// Sends the body (wiped right after the send) and reads the token pair of a 2xx reply:
// SERVER_UNAVAILABLE (no client, no answer, unreadable body, 429, 5xx), INVALID_RESPONSE (too
// large, not a token pair), QLM_ACCOUNT_INELIGIBLE, MODULE_SESSION_UNAVAILABLE (other refusals).
[[nodiscard]] ModuleResult<ModuleTokenPair> post_module_session(std::string_view url, nlohmann::json body);

// Overwrites and empties every string inside the value (member names stay).
void wipe_json_value(nlohmann::json& value) noexcept;

}  // namespace qlm::game_modules
