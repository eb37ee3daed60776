#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credentials/secret_text.hpp"
#include "qlmid/account_error.hpp"
#include "qlmid/account_request.hpp"

namespace qlm::qlmid {

// The identity providers: exactly "google" and "discord".
bool is_oauth_provider(std::string_view provider) noexcept;

// 32 random bytes in base64url without padding (43 characters); the bytes are wiped.
std::string random_verifier();
// Another draw, used as the state of a flow.
std::string random_state_token();

struct PkcePair {
  platform::SecretText verifier;
  std::string challenge;  // base64url of SHA-256 over the verifier, without padding
};
PkcePair pkce_pair();
// The S256 challenge of a verifier.
std::string pkce_challenge(std::string_view verifier);

// What a start hands to the sign-in flow: the address to open, the state expected back and the
// verifier of the completion.
struct OAuthStart {
  std::string authorization_url;  // exactly as the service sent it
  std::string state;
  platform::SecretText code_verifier;
};

// The start reply's address when it is the provider's https authorization endpoint without
// credentials, port or fragment and, when `redirect_base` is given, with exactly one
// "redirect_uri" beginning with `redirect_base` + "/". "CLIENT_BAD_RESPONSE" otherwise; a status
// outside 2xx is the service error.
[[nodiscard]] AccountResult<std::string> check_authorization_url(
    const AccountResponse& reply, std::string_view provider, const std::optional<std::string>& redirect_base);

// A flow's start before it is sent: a new verifier and state, and the request body that carries
// the challenge, its method, the redirect address and the state.
struct PendingOAuthStart {
  PkcePair pkce;
  std::string state;
  nlohmann::json body;
};
PendingOAuthStart begin_oauth_start(std::string_view redirect_uri);
// The start the service answered: its checked address (`check_authorization_url`) with the state
// and verifier the completion needs.
[[nodiscard]] AccountResult<OAuthStart> finish_oauth_start(const AccountResponse& reply,
                                                           std::string_view provider,
                                                           const std::optional<std::string>& redirect_base,
                                                           PendingOAuthStart pending);

}  // namespace qlm::qlmid
