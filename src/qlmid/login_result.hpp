#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/credentials/secret_text.hpp"
#include "qlmid/account_summary.hpp"
#include "qlmid/session_response.hpp"
#include "qlmid/session_state.hpp"

namespace qlm::qlmid {

// A second-factor challenge as the service sends it.
struct MfaChallenge {
  platform::SecretText mfa_token;
  std::vector<std::string> methods;
  std::uint64_t expires_in = 0;
};

// The 2xx reply of a sign-in: a session, or a second-factor challenge.
using LoginResult = std::variant<SessionResponse, MfaChallenge>;

// The body as a LoginResult: one object whose "type" (once, a string, exactly "session" or
// "mfa_required") picks the variant. "CLIENT_BAD_RESPONSE" otherwise; other statuses are the
// service error.
[[nodiscard]] AccountResult<LoginResult> decode_login_result(const AccountResponse& response);

// "totp" and "recovery_code" in the order received; every other entry dropped.
std::vector<std::string> known_mfa_methods(const std::vector<std::string>& methods);

// The outcome of a sign-in step as the interface receives it.
struct AuthResultView {
  struct Session {
    AccountView view;
  };
  struct MfaRequired {
    std::vector<std::string> methods;
  };
  struct LinkConfirmationRequired {
    std::string provider;
    std::vector<std::string> methods;
    bool mfa_required = false;
    std::optional<std::string> email_masked;
    std::uint64_t expires_in = 0;
  };
  struct VerificationPending {};
  std::variant<Session, MfaRequired, LinkConfirmationRequired, VerificationPending> value;
};

// {"type": "session" | "mfaRequired" | "linkConfirmationRequired" | "verificationPending", ...}.
nlohmann::ordered_json auth_result_json(const AuthResultView& result);

// Now plus the seconds, capped so that no reply can overflow the clock.
MonotonicClock::time_point deadline_after(std::uint64_t seconds);

// The interface's `AccountView`: {"account": the summary, "restrictions": [...]}.
nlohmann::ordered_json account_view_json(const AccountView& view);

}  // namespace qlm::qlmid
