// The browser sign-in and identity-link commands: a loopback listener waits for the provider's
// redirect while the system browser shows the provider's page.
#include <chrono>
#include <string>

#include "app/ui_locale.hpp"
#include "commands/account_args.hpp"
#include "commands/account_commands.hpp"
#include "framework/app.hpp"
#include "framework/backend.hpp"
#include "qlmid/loopback/oauth_receiver.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;
using qlmid::AccountError;
using qlmid::QlmId;

constexpr std::chrono::seconds kBrowserWait{300};

qlmid::AccountError code_only(std::string code) { return qlmid::account_error_from_message(code); }

struct Grant {
  std::string code;
  platform::SecretText verifier;
};

// Binds the listener, starts the flow through `start`, hands the address to the browser and
// waits for the callback. The grant, or the error that ends the command.
template <class Start>
[[nodiscard]] qlmid::AccountResult<Grant> run_browser_flow(fw::App& app, const QlmId& state, Start&& start) {
  auto listener = qlmid::bind_loopback_listener();
  if (!listener) return std::unexpected(code_only(std::string(qlmid::client_code::internal)));
  const std::uint16_t port = listener->port();
  const std::string redirect = "http://127.0.0.1:" + std::to_string(port) + "/oauth/callback";
  auto started = start(redirect);
  if (!started) {
    listener->close();
    return std::unexpected(started.error());
  }
  state.oauth_slot().install(listener->wait_state(), port);
  if (!app.backend().open_url(started->authorization_url)) {
    if (listener->wait_state()->leave_waiting(qlmid::WaitOutcome::Cancelled)) qlmid::wake_listener(port);
    listener->close();
    state.oauth_slot().release_if_own(port);
    return std::unexpected(code_only("CLIENT_BROWSER"));
  }
  auto outcome = qlmid::serve_oauth_loopback(
      *listener, started->state, std::chrono::duration_cast<std::chrono::milliseconds>(kBrowserWait),
      app::current_ui_locale());
  state.oauth_slot().release_if_own(port);
  if (auto* code = std::get_if<qlmid::OAuthCode>(&outcome))
    return Grant{std::move(code->code), started->code_verifier};
  if (auto* error = std::get_if<qlmid::OAuthProviderError>(&outcome))
    return std::unexpected(code_only(error->code));
  if (std::holds_alternative<qlmid::OAuthTimedOut>(outcome))
    return std::unexpected(code_only("CLIENT_OAUTH_TIMEOUT"));
  if (std::holds_alternative<qlmid::OAuthFailed>(outcome)) {
    return std::unexpected(code_only(std::string(qlmid::client_code::internal)));
  }
  return std::unexpected(code_only("CLIENT_OAUTH_ABORTED"));
}

fw::CommandDecl oauth_sign_in() {
  return async_account(
             "qlmid_oauth_sign_in",
             {fw::state<QlmId>("state"), fw::text("provider"), fw::opt_record("consent"),
              fw::opt_flag("withCaptcha")},
             [](Call& call) -> CommandResult {
               std::optional<qlmid::ConsentInput> consent;
               if (const Json& given = call.record("consent"); !given.is_null()) {
                 auto read = read_consent(given);
                 if (!read) return invalid_record(call, "consent", read.error());
                 consent = std::move(*read);
               }
               fw::App* app = &call.app();
               return call.blocking([app, state = call.state<QlmId>("state"),
                                     provider = call.text("provider"), consent,
                                     captcha = call.flag("withCaptcha")]() -> CommandResult {
                 const std::optional<std::string> locale = app::current_ui_locale();
                 auto grant = run_browser_flow(*app, *state, [&](const std::string& redirect) {
                   return (*state)->start_oauth_sign_in(provider, redirect, consent, locale, captcha);
                 });
                 if (!grant) return account_failure(grant.error());
                 return answer((*state)->complete_oauth_sign_in(
                                   provider, grant->code, grant->verifier.reveal(), accept_language_now()),
                               [](const qlmid::AuthResultView& v) { return auth_result_record(v); });
               });
             })
      .replies(auth_result_shape())
      .fails({});
}

fw::CommandDecl link_identity() {
  return async_account("qlmid_link_identity", {fw::state<QlmId>("state"), fw::text("provider")},
                       [](Call& call) -> CommandResult {
                         fw::App* app = &call.app();
                         return call.blocking([app, state = call.state<QlmId>("state"),
                                               provider = call.text("provider")]() -> CommandResult {
                           auto grant = run_browser_flow(*app, *state, [&](const std::string& redirect) {
                             return (*state)->start_identity_link(provider, redirect);
                           });
                           if (!grant) return account_failure(grant.error());
                           return answer((*state)->complete_identity_link(provider, grant->code,
                                                                          grant->verifier.reveal()),
                                         [](const qlmid::AccountView& v) { return account_view_record(v); });
                         });
                       })
      .replies(account_view_shape())
      .fails({});
}

}  // namespace

std::vector<fw::CommandDecl> oauth_commands() { return {oauth_sign_in(), link_identity()}; }

}  // namespace qlm::commands
