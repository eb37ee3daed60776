// Password recovery with an e-mailed code, password change and re-authentication.
#include <algorithm>

#include "text/unicode_space.hpp"
#include "qlmid/account_client.hpp"
#include "qlmid/reply_codec.hpp"
#include "qlmid/request_helpers.hpp"

namespace qlm::qlmid {

namespace {

struct PasswordForgotResponse {
  std::string reset_request_id;
};
struct PasswordResetResponse {
  platform::SecretText device_token;
};
struct AccessTokenResponse {
  platform::SecretText access_token;
  std::uint64_t expires_in = 0;
};

}  // namespace
}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::PasswordForgotResponse> {
  static constexpr std::string_view name = "PasswordForgotResponse";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields =
      std::tuple{field("reset_request_id", &qlm::qlmid::PasswordForgotResponse::reset_request_id)};
};
template <>
struct qlm::app::RecordForm<qlm::qlmid::PasswordResetResponse> {
  static constexpr std::string_view name = "PasswordResetResponse";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields =
      std::tuple{field("device_token", &qlm::qlmid::PasswordResetResponse::device_token)};
};
template <>
struct qlm::app::RecordForm<qlm::qlmid::AccessTokenResponse> {
  using A = qlm::qlmid::AccessTokenResponse;
  static constexpr std::string_view name = "AccessTokenResponse";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields =
      std::tuple{field("access_token", &A::access_token), field("expires_in", &A::expires_in)};
};

namespace qlm::qlmid {

namespace {

AccountError invalid_input() { return account_error_from_message(client_code::invalid_input); }
bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

// 36 characters, "-" at 8, 13, 18 and 23, hex digits in either case elsewhere.
bool is_reset_request_id(std::string_view id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

// The optional second-factor code: left out when blank, else 6 to 32 bytes once trimmed.
[[nodiscard]] AccountResult<void> add_mfa_code(nlohmann::json& body,
                                               const std::optional<platform::SecretText>& mfa_code) {
  if (!mfa_code) return {};
  const std::string_view trimmed = text::trim_unicode_space(mfa_code->reveal());
  if (trimmed.empty()) return {};
  if (!is_mfa_code_length(trimmed)) return std::unexpected(invalid_input());
  body["mfa_code"] = trimmed;
  return {};
}

AccountRequest request(AccountMethod method, std::string path, nlohmann::json body,
                       const std::optional<std::string>& language) {
  return with_accept_language(with_body(new_account_request(method, std::move(path)), std::move(body)),
                              language);
}

}  // namespace

AccountResult<void> AccountClient::forgot_password(std::string_view email, bool with_captcha,
                                                   const std::optional<std::string>& accept_language) {
  const std::string address(text::trim_unicode_space(email));
  nlohmann::json body = {{"email", address}};
  if (auto captcha = add_captcha(body, CaptchaAction::PasswordForgot, CaptchaPattern::Always, with_captcha);
      !captcha) {
    return std::unexpected(captcha.error());
  }
  auto sent = transport_->send(
      request(AccountMethod::Post, "/v1/auth/password/forgot", std::move(body), accept_language));
  if (!sent) return std::unexpected(sent.error());
  auto reply = decode_reply<PasswordForgotResponse>(*sent);
  if (!reply) return std::unexpected(reply.error());
  if (!is_reset_request_id(reply->reset_request_id)) return std::unexpected(bad_response_error());
  std::lock_guard lock(session_lock_);
  session_.password_reset = PendingPasswordReset{address, std::move(reply->reset_request_id)};
  return {};
}

AccountResult<std::string> AccountClient::reset_password(std::string_view code, std::string_view new_password,
                                                         bool with_captcha,
                                                         const std::optional<std::string>& accept_language) {
  if (!is_email_code(code)) return std::unexpected(invalid_input());
  PendingPasswordReset reset;
  {
    std::lock_guard lock(session_lock_);
    if (!session_.password_reset) return std::unexpected(account_error_from_message(client_code::no_flow));
    reset = *session_.password_reset;
  }
  nlohmann::json body = {{"email", reset.email},
                         {"reset_request_id", reset.reset_request_id},
                         {"code", code},
                         {"new_password", new_password}};
  const bool device_sent = device_id().persisted;
  if (device_sent) body["device_id"] = device_id().device_id;
  if (auto captcha = add_captcha(body, CaptchaAction::PasswordReset, CaptchaPattern::Always, with_captcha);
      !captcha) {
    wipe_json_value(body);
    return std::unexpected(captcha.error());
  }
  auto sent = transport_->send(
      request(AccountMethod::Post, "/v1/auth/password/reset", std::move(body), accept_language));
  if (!sent) return std::unexpected(sent.error());
  if (!is_success(sent->status)) return std::unexpected(map_account_error_response(*sent));

  bool remembered = false;
  if (sent->status == 200 && device_sent) {
    if (auto reply = decode_reply_body<PasswordResetResponse>(sent->body)) {
      remembered = remember_device_token(reset.email, reply->device_token);
    }
  }
  wipe_text(sent->body);
  if (!remembered) forget_device_token(reset.email);
  {
    std::lock_guard lock(session_lock_);
    session_.password_reset.reset();
  }
  return reset.email;
}

AccountResult<AccountView> AccountClient::change_password(
    const std::optional<platform::SecretText>& current_password, std::string_view new_password,
    const std::optional<platform::SecretText>& mfa_code, bool with_captcha) {
  nlohmann::json body = {{"new_password", new_password}};
  // Every argument is checked before the captcha step, whose policy fetch is already a request.
  if (auto mfa = add_mfa_code(body, mfa_code); !mfa) return std::unexpected(mfa.error());
  if (current_password && !current_password->empty()) {
    body["current_password"] = current_password->reveal();
    if (auto captcha = add_captcha(body, CaptchaAction::PasswordChange, CaptchaPattern::Policy, with_captcha);
        !captcha) {
      wipe_json_value(body);
      return std::unexpected(captcha.error());
    }
  }
  auto sent = send_authorized(request(AccountMethod::Put, "/v1/me/password", std::move(body), std::nullopt));
  if (!sent) return std::unexpected(sent.error());
  if (!is_success(sent->status)) return std::unexpected(map_account_error_response(*sent));
  forget_account_device_token();
  return refresh_session();
}

AccountResult<void> AccountClient::send_reauth_code(const std::optional<std::string>& accept_language) {
  auto sent = send_authorized(with_accept_language(
      new_account_request(AccountMethod::Post, "/v1/auth/reauthenticate/email-code"), accept_language));
  if (!sent) return std::unexpected(sent.error());
  if (!is_success(sent->status)) return std::unexpected(map_account_error_response(*sent));
  return {};
}

AccountResult<void> AccountClient::reauthenticate(const Proof& proof,
                                                  const std::optional<platform::SecretText>& mfa_code,
                                                  bool with_captcha) {
  std::string account_id;
  {
    std::lock_guard lock(session_lock_);
    if (!session_.account) return std::unexpected(account_error_from_message(client_code::no_session));
    account_id = session_.account->account_id;
  }
  nlohmann::json body = nlohmann::json::object();
  if (auto added = add_proof(body, proof); !added) return std::unexpected(added.error());
  if (auto mfa = add_mfa_code(body, mfa_code); !mfa) {
    wipe_json_value(body);
    return std::unexpected(mfa.error());
  }
  if (auto captcha = add_captcha(body, CaptchaAction::Reauthenticate, CaptchaPattern::Policy, with_captcha);
      !captcha) {
    wipe_json_value(body);
    return std::unexpected(captcha.error());
  }
  auto sent =
      send_authorized(request(AccountMethod::Post, "/v1/auth/reauthenticate", std::move(body), std::nullopt));
  if (!sent) return std::unexpected(sent.error());
  auto reply = decode_reply<AccessTokenResponse>(*sent);
  wipe_text(sent->body);
  if (!reply) return std::unexpected(reply.error());
  if (reply->access_token.empty()) return std::unexpected(bad_response_error());

  std::lock_guard refreshing(refresh_lock_);
  std::lock_guard lock(session_lock_);
  if (!session_.access_token || !session_.account || session_.account->account_id != account_id) {
    return std::unexpected(account_error_from_message(client_code::no_session));
  }
  session_.generation += 1;
  session_.access_token = std::move(reply->access_token);
  session_.access_expires_at = deadline_after(reply->expires_in);
  return {};
}

}  // namespace qlm::qlmid
