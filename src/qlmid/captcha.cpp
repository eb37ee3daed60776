#include "qlmid/captcha.hpp"

#include <algorithm>

#include "qlmid/account_client.hpp"
#include "qlmid/reply_codec.hpp"

template <>
struct qlm::app::RecordForm<qlm::qlmid::CaptchaPolicy> {
  using P = qlm::qlmid::CaptchaPolicy;
  static constexpr std::string_view name = "CaptchaPolicy";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{field("always_required", &P::always_required),
                                            defaulted("cutover_window", &P::cutover_window)};
};

namespace qlm::qlmid {

namespace {

constexpr std::array<std::string_view, 10> action_texts{
    "register",     "login",        "reauthenticate", "oauth_link_confirm", "password_change",
    "oauth_signup", "email_verify", "email_resend",   "password_forgot",    "password_reset",
};

}  // namespace

std::string_view captcha_action_text(CaptchaAction action) noexcept {
  return action_texts[static_cast<std::size_t>(action)];
}

AccountResult<std::optional<std::string>> UnavailableCaptchaSolver::solve(CaptchaAction) {
  return std::unexpected(account_error_from_message(client_code::captcha_unavailable));
}

AccountResult<std::optional<std::string>> UnavailableCaptchaSolver::solve_every_request(CaptchaAction) {
  return std::unexpected(account_error_from_message(client_code::captcha_unavailable));
}

std::optional<CaptchaPolicy> decode_captcha_policy(std::string_view body) {
  return decode_reply_body<CaptchaPolicy>(body);
}

bool AccountClient::fetch_captcha_policy(CaptchaAction action) {
  std::optional<CaptchaPolicy> fetched;
  if (auto reply = transport_->send(new_account_request(AccountMethod::Get, "/v1/captcha/policy"));
      reply && reply->status >= 200 && reply->status <= 299) {
    fetched = decode_captcha_policy(reply->body);
  }
  const std::string_view text = captcha_action_text(action);
  std::lock_guard lock(captcha_policy_.lock);
  const std::vector<std::string>* list = nullptr;
  if (fetched) {
    if (fetched->cutover_window) {
      captcha_policy_.always_required = fetched->always_required;
    } else {
      captcha_policy_.always_required.reset();
    }
    list = &fetched->always_required;
  } else if (captcha_policy_.always_required) {
    list = &*captcha_policy_.always_required;
  }
  return list != nullptr && std::ranges::find(*list, text) != list->end();
}

AccountResult<std::optional<std::string>> AccountClient::captcha_step(CaptchaAction action,
                                                                      CaptchaPattern pattern,
                                                                      bool with_captcha) {
  const auto none = AccountResult<std::optional<std::string>>(std::nullopt);
  if (with_captcha) return captcha_solver_->solve(action);
  switch (pattern) {
    case CaptchaPattern::Policy:
      if (!captcha_solver_->is_enabled()) return none;
      if (!captcha_solver_->follows_policy()) return captcha_solver_->solve(action);
      return fetch_captcha_policy(action) ? captcha_solver_->solve_every_request(action) : none;
    case CaptchaPattern::PolicyWithoutFollowing:
      if (captcha_solver_->is_enabled() && fetch_captcha_policy(action)) {
        return captcha_solver_->solve_every_request(action);
      }
      return none;
    case CaptchaPattern::Always:
      return captcha_solver_->is_enabled() ? captcha_solver_->solve(action) : none;
    case CaptchaPattern::OnRequest:
      return none;
  }
  return none;
}

AccountResult<void> AccountClient::add_captcha(nlohmann::json& body, CaptchaAction action,
                                               CaptchaPattern pattern, bool with_captcha) {
  auto token = captcha_step(action, pattern, with_captcha);
  if (!token) return std::unexpected(token.error());
  if (*token) {
    body["captcha_token"] = std::move(**token);
    wipe_text(**token);
  }
  return {};
}

}  // namespace qlm::qlmid
