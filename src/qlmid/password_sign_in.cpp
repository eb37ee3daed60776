#include "qlmid/password_sign_in.hpp"

#include <algorithm>

#include "text/unicode_space.hpp"
#include "qlmid/account_client.hpp"
#include "qlmid/reply_codec.hpp"
#include "qlmid/request_helpers.hpp"

namespace qlm::qlmid {

namespace {

AccountError invalid_input() { return account_error_from_message(client_code::invalid_input); }
AccountError no_flow() { return account_error_from_message(client_code::no_flow); }
bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

AccountRequest post(std::string path, nlohmann::json body, const std::optional<std::string>& language) {
  return with_accept_language(
      with_body(new_account_request(AccountMethod::Post, std::move(path)), std::move(body)), language);
}

}  // namespace

std::optional<ConsentInput> read_consent_input(const nlohmann::json& value) {
  auto consent = app::decode_json_value<ConsentInput>(value);
  if (!consent) return std::nullopt;
  return std::move(*consent);
}

bool is_email_code(std::string_view code) noexcept {
  return code.size() == 6 && std::ranges::all_of(code, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_mfa_code_length(std::string_view trimmed) noexcept {
  return trimmed.size() >= 6 && trimmed.size() <= 32;
}

AccountResult<AuthResultView> AccountClient::login_with_password(
    std::string_view email, std::string_view password, bool with_captcha,
    const std::optional<std::string>& accept_language) {
  const std::string address(text::trim_unicode_space(email));
  nlohmann::json body = {{"email", address}, {"password", password}};
  body["device"] = device_info();
  if (device_id().persisted) attach_device_token(*this, body, device_token_for_email(address));
  if (auto captcha = add_captcha(body, CaptchaAction::Login, CaptchaPattern::Policy, with_captcha);
      !captcha) {
    wipe_json_value(body);
    return std::unexpected(captcha.error());
  }
  auto sent = transport_->send(post("/v1/auth/login", std::move(body), accept_language));
  if (!sent) return std::unexpected(sent.error());
  if (!is_success(sent->status)) {
    AccountError error = map_account_error_response(*sent);
    if (error.code == "AUTH_EMAIL_UNVERIFIED") {
      std::lock_guard lock(session_lock_);
      keep_pending_verification_locked(address, password);
    }
    return std::unexpected(std::move(error));
  }
  auto result = decode_login_result(*sent);
  wipe_text(sent->body);
  if (!result) return std::unexpected(result.error());
  return take_login_result(std::move(*result));
}

AccountResult<AuthResultView> AccountClient::register_account(
    std::string_view email, std::string_view password, const ConsentInput& consent,
    std::string_view ui_locale, bool with_captcha, const std::optional<std::string>& accept_language) {
  const std::string address(text::trim_unicode_space(email));
  // The age confirmation is sent only with a consent that a screen collected from the player.
  nlohmann::json body = {{"email", address},
                         {"password", password},
                         {"consent",
                          {{"terms_version", consent.terms_version},
                           {"privacy_version", consent.privacy_version},
                           {"age_confirmed", true}}}};
  if (ui_locale == "en" || ui_locale == "es" || ui_locale == "pt-BR") body["locale"] = ui_locale;
  if (auto captcha =
          add_captcha(body, CaptchaAction::Register, CaptchaPattern::PolicyWithoutFollowing, with_captcha);
      !captcha) {
    wipe_json_value(body);
    return std::unexpected(captcha.error());
  }
  auto sent = transport_->send(post("/v1/auth/register", std::move(body), accept_language));
  if (!sent) return std::unexpected(sent.error());
  if (!is_success(sent->status)) return std::unexpected(map_account_error_response(*sent));
  {
    std::lock_guard lock(session_lock_);
    keep_pending_verification_locked(address, password);
  }
  return AuthResultView{AuthResultView::VerificationPending{}};
}

AccountResult<AuthResultView> AccountClient::verify_mfa(std::string_view method, std::string_view code) {
  if (method != "totp" && method != "recovery_code") return std::unexpected(invalid_input());
  const std::string_view trimmed = text::trim_unicode_space(code);
  if (!is_mfa_code_length(trimmed)) return std::unexpected(invalid_input());
  platform::SecretText token;
  {
    std::lock_guard lock(session_lock_);
    if (!session_.mfa_challenge || MonotonicClock::now() >= session_.mfa_challenge->deadline) {
      return std::unexpected(no_flow());
    }
    token = session_.mfa_challenge->mfa_token;
  }
  nlohmann::json body = {{"mfa_token", token.reveal()}, {"method", method}, {"code", trimmed}};
  auto sent = transport_->send(
      with_body(new_account_request(AccountMethod::Post, "/v1/auth/mfa/verify"), std::move(body)));
  if (!sent) return std::unexpected(sent.error());
  if (!is_success(sent->status)) {
    AccountError error = map_account_error_response(*sent);
    if (error.code != "AUTH_MFA_CODE_INVALID") {
      // Only the challenge that was answered ends: a newer sign-in may have replaced it meanwhile.
      std::lock_guard lock(session_lock_);
      if (session_.mfa_challenge && session_.mfa_challenge->mfa_token == token)
        session_.mfa_challenge.reset();
    }
    return std::unexpected(std::move(error));
  }
  return signed_in(*sent);
}

AccountResult<AuthResultView> AccountClient::verify_email_code(
    std::string_view code, bool with_captcha, const std::optional<std::string>& accept_language) {
  if (!is_email_code(code)) return std::unexpected(invalid_input());
  std::string email;
  platform::SecretText password;
  {
    std::lock_guard lock(session_lock_);
    const auto& pending = live_pending_verification_locked();
    if (!pending) return std::unexpected(no_flow());
    email = pending->email;
    password = pending->password;
  }
  nlohmann::json body = {{"email", email}, {"password", password.reveal()}, {"code", code}};
  body["device"] = device_info();
  if (auto captcha = add_captcha(body, CaptchaAction::EmailVerify, CaptchaPattern::OnRequest, with_captcha);
      !captcha) {
    wipe_json_value(body);
    return std::unexpected(captcha.error());
  }
  auto sent = transport_->send(post("/v1/auth/email/verify", std::move(body), accept_language));
  if (!sent) return std::unexpected(sent.error());
  return signed_in(*sent);
}

AccountResult<void> AccountClient::resend_email_code(bool with_captcha,
                                                     const std::optional<std::string>& accept_language) {
  std::string email;
  {
    std::lock_guard lock(session_lock_);
    const auto& pending = live_pending_verification_locked();
    if (!pending) return std::unexpected(no_flow());
    email = pending->email;
  }
  nlohmann::json body = {{"email", email}};
  if (auto captcha = add_captcha(body, CaptchaAction::EmailResend, CaptchaPattern::OnRequest, with_captcha);
      !captcha) {
    return std::unexpected(captcha.error());
  }
  auto sent = transport_->send(post("/v1/auth/email/resend", std::move(body), accept_language));
  if (!sent) return std::unexpected(sent.error());
  if (!is_success(sent->status)) return std::unexpected(map_account_error_response(*sent));
  return {};
}

}  // namespace qlm::qlmid
