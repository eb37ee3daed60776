#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qlmid/account_error.hpp"

namespace qlm::qlmid {

// The actions of the captcha widget and policy, in the service's order.
enum class CaptchaAction : std::uint8_t {
  Register,
  Login,
  Reauthenticate,
  OauthLinkConfirm,
  PasswordChange,
  OauthSignup,
  EmailVerify,
  EmailResend,
  PasswordForgot,
  PasswordReset,
};

// The action's text in the policy and the widget address ("register", "login", ...).
std::string_view captcha_action_text(CaptchaAction action) noexcept;

// Runs a captcha when asked. Both solve operations give a token or fail.
class CaptchaSolver {
 public:
  virtual ~CaptchaSolver() = default;
  [[nodiscard]] virtual bool is_enabled() const = 0;
  [[nodiscard]] virtual bool follows_policy() const = 0;
  [[nodiscard]] virtual AccountResult<std::optional<std::string>> solve(CaptchaAction action) = 0;
  // The same, for a captcha the policy demands on every such request.
  [[nodiscard]] virtual AccountResult<std::optional<std::string>> solve_every_request(
      CaptchaAction action) = 0;
};

// The solver of a client that cannot show a captcha (a local service, or no widget address).
class UnavailableCaptchaSolver final : public CaptchaSolver {
 public:
  [[nodiscard]] bool is_enabled() const override { return false; }
  [[nodiscard]] bool follows_policy() const override { return false; }
  [[nodiscard]] AccountResult<std::optional<std::string>> solve(CaptchaAction) override;
  [[nodiscard]] AccountResult<std::optional<std::string>> solve_every_request(CaptchaAction) override;
};

// The reply of GET "/v1/captcha/policy".
struct CaptchaPolicy {
  std::vector<std::string> always_required;
  bool cutover_window = false;
};

// The last policy that declared a cut-over period: the fallback when a fetch fails.
struct CaptchaPolicyCache {
  std::mutex lock;  // stands alone: never taken while the session lock is held
  std::optional<std::vector<std::string>> always_required;
};

// How an operation decides on its captcha when the player did not ask for one.
enum class CaptchaPattern : std::uint8_t {
  Policy,                  // not enabled: none; not following the policy: solve; else the policy
  PolicyWithoutFollowing,  // enabled and listed by the policy: solve_every_request
  Always,                  // enabled: solve
  OnRequest,               // never
};

// The reply body as a policy; none when unreadable.
std::optional<CaptchaPolicy> decode_captcha_policy(std::string_view body);

}  // namespace qlm::qlmid
