#pragma once
// The browser sign-in callback on the loopback listener: GET /oauth/callback with the state and
// either the provider's code or its error.
#include <chrono>
#include <string>
#include <string_view>
#include <variant>

#include "platform/peer_account.hpp"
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
struct OAuthFailed {};  // the wait could not be kept (its time-out thread did not start)
using LoopbackOutcome = std::variant<OAuthCode, OAuthProviderError, OAuthAborted, OAuthTimedOut, OAuthFailed>;

// Starts the thread that ends the wait after its duration; false when it cannot start.
using TimeoutStarter = bool (*)(std::shared_ptr<WaitState>, std::uint16_t, std::chrono::milliseconds);

// Waits at most `wait` for the callback whose state equals `expected_state`; requests that fail
// the checks are refused and the wait goes on, except that a callback with the right state but a
// malformed query ends it as a provider error. Connections are read side by side, and only those
// of the launcher's own account (`peer_account`) are read at all. The listener is closed when the
// wait ends.
LoopbackOutcome serve_oauth_loopback(
    LoopbackListener& listener, std::string_view expected_state, std::chrono::milliseconds wait,
    std::string_view ui_locale, TimeoutStarter start_timeout = &start_listener_timeout_thread,
    platform::PeerAccountCheck peer_account = &platform::loopback_peer_account);

}  // namespace qlm::qlmid
