#pragma once
// The browser sign-in callback on the loopback listener: GET /oauth/callback with the state and
// either the provider's code or its error.
#include <chrono>
#include <string>
#include <string_view>
#include <variant>

#include "qlmid/loopback/loopback_listener.hpp"

namespace qlm::qlmid {

struct OAuthCode {
  std::string code;
};
struct OAuthProviderError {
  std::string code;  // sanitised
};
struct OAuthAborted {};
struct OAuthTimedOut {};
using LoopbackOutcome = std::variant<OAuthCode, OAuthProviderError, OAuthAborted, OAuthTimedOut>;

// Waits at most `wait` for the callback whose state equals `expected_state`; requests that fail
// the checks are refused and the wait goes on. The listener is closed when the wait ends.
LoopbackOutcome serve_oauth_loopback(LoopbackListener& listener, std::string_view expected_state,
                                     std::chrono::milliseconds wait, std::string_view ui_locale);

}  // namespace qlm::qlmid
