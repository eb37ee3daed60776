// Confirming a pending link with a proof, and the identity links of a signed-in account.
#include "text/unicode_space.hpp"
#include "qlmid/account_client.hpp"
#include "qlmid/oauth.hpp"
#include "qlmid/reply_codec.hpp"
#include "qlmid/request_helpers.hpp"

namespace qlm::qlmid {

namespace {

AccountError invalid_input() { return account_error_from_message(client_code::invalid_input); }
bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

}  // namespace

AccountResult<AuthResultView> AccountClient::confirm_oauth_link(
    const Proof& proof, const std::optional<platform::SecretText>& mfa_code, bool with_captcha,
    const std::optional<std::string>& accept_language) {
  auto pending = current_link_confirmation();
  if (!pending) return std::unexpected(pending.error());
  const platform::SecretText& link_token = pending->first;
  nlohmann::json body = {{"link_token", link_token.reveal()}};
  body["device"] = device_info();
  if (device_id().persisted) {
    std::optional<std::string> masked;
    {
      std::lock_guard lock(session_lock_);
      if (session_.pending_link_confirmation) masked = session_.pending_link_confirmation->email_masked;
    }
    if (masked) attach_device_token(*this, body, unique_device_token_match(*masked));
  }
  const auto fail = [&](AccountError error) {
    wipe_json_value(body);
    return std::unexpected(std::move(error));
  };
  if (auto added = add_proof(body, proof); !added) return fail(added.error());
  if (mfa_code) {
    const std::string_view trimmed = text::trim_unicode_space(mfa_code->reveal());
    if (!trimmed.empty()) {
      if (!is_mfa_code_length(trimmed)) return fail(invalid_input());
      body["mfa_code"] = trimmed;
    }
  }
  if (auto captcha = add_captcha(body, CaptchaAction::OauthLinkConfirm, CaptchaPattern::Policy, with_captcha);
      !captcha) {
    return fail(captcha.error());
  }
  auto sent = transport_->send(with_accept_language(
      with_body(new_account_request(AccountMethod::Post, "/v1/oauth/link/confirm"), std::move(body)),
      accept_language));
  if (!sent) return std::unexpected(sent.error());
  if (!is_success(sent->status)) {
    AccountError error = map_account_error_response(*sent);
    if (error.code == "AUTH_LINK_TOKEN_INVALID") {
      // Only the confirmation whose token was refused ends: a newer one may have arrived meanwhile.
      std::lock_guard lock(session_lock_);
      if (session_.pending_link_confirmation &&
          session_.pending_link_confirmation->link_token == link_token) {
        session_.pending_link_confirmation.reset();
      }
    }
    return std::unexpected(std::move(error));
  }
  return signed_in(*sent);
}

AccountResult<void> AccountClient::send_link_email_code(const std::optional<std::string>& accept_language) {
  auto pending = current_link_confirmation();
  if (!pending) return std::unexpected(pending.error());
  nlohmann::json body = {{"link_token", pending->first.reveal()}};
  auto sent = transport_->send(with_accept_language(
      with_body(new_account_request(AccountMethod::Post, "/v1/oauth/link/email-code"), std::move(body)),
      accept_language));
  if (!sent) return std::unexpected(sent.error());
  if (!is_success(sent->status)) return std::unexpected(map_account_error_response(*sent));
  return {};
}

AccountResult<OAuthStart> AccountClient::start_identity_link(std::string_view provider,
                                                             std::string_view redirect_uri) {
  if (!is_oauth_provider(provider)) return std::unexpected(invalid_input());
  PendingOAuthStart start = begin_oauth_start(redirect_uri);
  auto sent = send_authorized(with_body(
      new_account_request(AccountMethod::Post, "/v1/me/identities/" + std::string(provider) + "/start"),
      std::move(start.body)));
  if (!sent) return std::unexpected(sent.error());
  return finish_oauth_start(*sent, provider, redirect_base_, std::move(start));
}

AccountResult<AccountView> AccountClient::complete_identity_link(std::string_view provider,
                                                                 std::string_view code,
                                                                 std::string_view code_verifier) {
  if (!is_oauth_provider(provider)) return std::unexpected(invalid_input());
  return send_for_account(
      with_body(new_account_request(AccountMethod::Post, "/v1/me/identities/" + std::string(provider)),
                nlohmann::json{{"code", code}, {"code_verifier", code_verifier}}));
}

AccountResult<AccountView> AccountClient::unlink_identity(std::string_view provider) {
  if (!is_oauth_provider(provider)) return std::unexpected(invalid_input());
  auto sent = send_authorized(
      new_account_request(AccountMethod::Delete, "/v1/me/identities/" + std::string(provider)));
  if (!sent) return std::unexpected(sent.error());
  if (!is_success(sent->status)) return std::unexpected(map_account_error_response(*sent));
  return fetch_account();
}

}  // namespace qlm::qlmid
