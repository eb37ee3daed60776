#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/credentials/secret_text.hpp"
#include "qlmid/account.hpp"
#include "qlmid/device_identity.hpp"

namespace qlm::qlmid {

using MonotonicClock = std::chrono::steady_clock;

struct PendingMfaChallenge {
  platform::SecretText mfa_token;
  MonotonicClock::time_point deadline;
};

// The password waits for the e-mail code only so long; then it is wiped with the record.
inline constexpr std::chrono::minutes pending_verification_lifetime{10};

struct PendingVerification {
  std::string email;
  platform::SecretText password;
  MonotonicClock::time_point deadline;
};

struct PendingPasswordReset {
  std::string email;
  std::string reset_request_id;
};

struct PendingLinkConfirmation {
  platform::SecretText link_token;
  std::string provider;
  std::optional<std::string> email_masked;
  MonotonicClock::time_point deadline;
};

// The in-memory session, guarded by the client's session lock. Secrets wipe themselves when
// replaced or dropped.
struct SessionState {
  std::vector<std::string> restrictions;
  std::optional<CachedDeviceId> device;
  std::optional<platform::SecretText> access_token;
  MonotonicClock::time_point access_expires_at{};
  std::optional<platform::SecretText> unsaved_refresh_token;
  std::optional<Account> account;
  std::optional<PendingMfaChallenge> mfa_challenge;
  std::optional<PendingVerification> pending_verification;
  std::optional<PendingPasswordReset> password_reset;
  std::optional<PendingLinkConfirmation> pending_link_confirmation;
  std::uint64_t generation = 0;

  void clear_pending_flows() {
    mfa_challenge.reset();
    pending_verification.reset();
    password_reset.reset();
    pending_link_confirmation.reset();
  }
};

// Spacing of display-name availability checks; sign-out forgets its times.
struct DisplayNameThrottle {
  std::optional<MonotonicClock::time_point> last_check;
  std::optional<MonotonicClock::time_point> blocked_until;
  std::chrono::milliseconds spacing{400};
};

}  // namespace qlm::qlmid
