// Sign-in through an identity provider: the start, the completion and the link confirmation
// that the completion may demand.
#include <algorithm>

#include "qlmid/account_client.hpp"
#include "qlmid/oauth.hpp"
#include "qlmid/reply_codec.hpp"
#include "qlmid/token_shape.hpp"

namespace qlm::qlmid {

namespace {

struct LinkConfirmationDetails {
  platform::SecretText link_token;
  std::vector<std::string> methods;
  bool mfa_required = false;
  std::optional<std::string> email_masked;
  std::optional<std::uint64_t> expires_in;
};

struct LinkConfirmationBody {
  LinkConfirmationDetails details;
};

}  // namespace
}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::LinkConfirmationDetails> {
  using D = qlm::qlmid::LinkConfirmationDetails;
  static constexpr std::string_view name = "LinkConfirmationDetails";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple{field("link_token", &D::link_token), defaulted("methods", &D::methods),
                 defaulted("mfa_required", &D::mfa_required), field("email_masked", &D::email_masked),
                 field("expires_in", &D::expires_in)};
};
template <>
struct qlm::app::RecordForm<qlm::qlmid::LinkConfirmationBody> {
  static constexpr std::string_view name = "LinkConfirmationBody";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("details", &qlm::qlmid::LinkConfirmationBody::details)};
};

namespace qlm::qlmid {

namespace {

constexpr std::uint64_t max_link_confirmation_seconds = 600;

AccountError invalid_input() { return account_error_from_message(client_code::invalid_input); }

std::vector<std::string> known_link_methods(const std::vector<std::string>& methods) {
  std::vector<std::string> kept;
  std::ranges::copy_if(methods, std::back_inserter(kept),
                       [](const std::string& m) { return m == "password" || m == "email_code"; });
  return kept;
}

}  // namespace

AccountResult<OAuthStart> AccountClient::start_oauth_sign_in(std::string_view provider,
                                                             std::string_view redirect_uri,
                                                             const std::optional<ConsentInput>& consent,
                                                             const std::optional<std::string>& ui_locale,
                                                             bool with_captcha) {
  if (!is_oauth_provider(provider)) return std::unexpected(invalid_input());
  PendingOAuthStart start = begin_oauth_start(redirect_uri);
  nlohmann::json& body = start.body;
  if (ui_locale && (*ui_locale == "pt-BR" || *ui_locale == "en" || *ui_locale == "es"))
    body["locale"] = *ui_locale;
  if (consent) {
    // The age confirmation goes only with a consent that a screen collected from the player.
    body["consent"] = {{"terms_version", consent->terms_version},
                       {"privacy_version", consent->privacy_version},
                       {"age_confirmed", true}};
    if (auto captcha = add_captcha(body, CaptchaAction::OauthSignup, CaptchaPattern::PolicyWithoutFollowing,
                                   with_captcha);
        !captcha) {
      return std::unexpected(captcha.error());
    }
  }
  auto sent = transport_->send(
      with_body(new_account_request(AccountMethod::Post, "/v1/oauth/" + std::string(provider) + "/start"),
                std::move(start.body)));
  if (!sent) return std::unexpected(sent.error());
  return finish_oauth_start(*sent, provider, redirect_base_, std::move(start));
}

AccountResult<AuthResultView> AccountClient::complete_oauth_sign_in(
    std::string_view provider, std::string_view code, std::string_view code_verifier,
    const std::optional<std::string>& accept_language) {
  if (!is_oauth_provider(provider)) return std::unexpected(invalid_input());
  nlohmann::json body = {{"code", code}, {"code_verifier", code_verifier}};
  body["device"] = device_info();
  auto sent = transport_->send(with_accept_language(
      with_body(new_account_request(AccountMethod::Post, "/v1/oauth/" + std::string(provider) + "/complete"),
                std::move(body)),
      accept_language));
  if (!sent) return std::unexpected(sent.error());

  if (sent->status == 409) {
    auto wire = read_wire_error(sent->body);
    if (wire && wire->code == "AUTH_LINK_CONFIRMATION_REQUIRED") {
      auto link = decode_reply_body<LinkConfirmationBody>(sent->body);
      wipe_text(sent->body);
      if (!link || !is_prefixed_token(link->details.link_token.reveal(), token_prefix::link_confirmation)) {
        return std::unexpected(bad_response_error());
      }
      auto& details = link->details;
      const std::uint64_t lifetime =
          details.expires_in && *details.expires_in <= max_link_confirmation_seconds
              ? *details.expires_in
              : max_link_confirmation_seconds;
      std::optional<std::string> email_masked = keep_short_text(details.email_masked);
      {
        std::lock_guard lock(session_lock_);
        session_.pending_link_confirmation = PendingLinkConfirmation{
            std::move(details.link_token), std::string(provider), email_masked, deadline_after(lifetime)};
      }
      return AuthResultView{
          AuthResultView::LinkConfirmationRequired{std::string(provider), known_link_methods(details.methods),
                                                   details.mfa_required, email_masked, lifetime}};
    }
  }
  auto result = decode_login_result(*sent);
  wipe_text(sent->body);
  if (!result) return std::unexpected(result.error());
  return take_login_result(std::move(*result));
}

}  // namespace qlm::qlmid
