// The sign-in and session commands: password sign-in, registration, the second factor, the
// e-mail code, the password reset, the session at start and while signed in, and sign-out.
#include <memory>

#include "app/ui_locale.hpp"
#include "commands/account_args.hpp"
#include "commands/account_commands.hpp"
#include "game_modules/module_session.hpp"
#include "game_modules/social_state.hpp"
#include "pay/card_sessions.hpp"
#include "pay/card_window.hpp"
#include "pay/pay_state.hpp"
#include "qlmid/account_client.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;
namespace r = fw::reply;
using qlmid::QlmId;

Json auth_json(const qlmid::AuthResultView& v) { return auth_result_record(v); }
Json view_json(const qlmid::AccountView& v) { return account_view_record(v); }
std::optional<std::string> al() { return accept_language_now(); }
constexpr auto async = async_account;
constexpr auto sync = sync_account;

fw::CommandDecl login() {
  return async("qlmid_login",
               {fw::state<QlmId>("state"), fw::text("email"), fw::secret(fw::text("password")),
                fw::opt_flag("withCaptcha")},
               [](Call& call) -> CommandResult {
                 return call.blocking([c = client_of(call), email = call.text("email"),
                                       password = call.secret_text("password"),
                                       captcha = call.flag("withCaptcha")]() -> CommandResult {
                   return answer(c->login_with_password(email, password.reveal(), captcha, al()), auth_json);
                 });
               })
      .replies(auth_result_shape())
      .fails({});
}

fw::CommandDecl register_account() {
  return async("qlmid_register",
               {fw::state<QlmId>("state"), fw::text("email"), fw::secret(fw::text("password")),
                fw::record("consent"), fw::opt_flag("withCaptcha")},
               [](Call& call) -> CommandResult {
                 auto consent = read_consent(call.record("consent"));
                 if (!consent) return invalid_record(call, "consent", consent.error());
                 return call.blocking([c = client_of(call), email = call.text("email"),
                                       password = call.secret_text("password"), consent = *consent,
                                       captcha = call.flag("withCaptcha")]() -> CommandResult {
                   const std::string locale = app::current_ui_locale();
                   return answer(
                       c->register_account(email, password.reveal(), consent, locale, captcha, al()),
                       auth_json);
                 });
               })
      .replies(auth_result_shape())
      .fails({});
}

fw::CommandDecl verify_mfa() {
  return async("qlmid_verify_mfa",
               {fw::state<QlmId>("state"), fw::text("method"), fw::secret(fw::text("code"))},
               [](Call& call) -> CommandResult {
                 return call.blocking([c = client_of(call), method = call.text("method"),
                                       code = call.secret_text("code")]() -> CommandResult {
                   return answer(c->verify_mfa(method, code.reveal()), auth_json);
                 });
               })
      .replies(auth_result_shape())
      .fails({});
}

fw::CommandDecl verify_email() {
  return async("qlmid_verify_email",
               {fw::state<QlmId>("state"), fw::secret(fw::text("code")), fw::opt_flag("withCaptcha")},
               [](Call& call) -> CommandResult {
                 return call.blocking([c = client_of(call), code = call.secret_text("code"),
                                       captcha = call.flag("withCaptcha")]() -> CommandResult {
                   return answer(c->verify_email_code(code.reveal(), captcha, al()), auth_json);
                 });
               })
      .replies(auth_result_shape())
      .fails({});
}

fw::CommandDecl resend_email_code() {
  return async("qlmid_resend_email_code", {fw::state<QlmId>("state"), fw::opt_flag("withCaptcha")},
               [](Call& call) -> CommandResult {
                 return call.blocking(
                     [c = client_of(call), captcha = call.flag("withCaptcha")]() -> CommandResult {
                       return answer_null(c->resend_email_code(captcha, al()));
                     });
               })
      .replies(r::null())
      .fails({});
}

fw::CommandDecl pending_email() {
  return sync("qlmid_pending_email", {fw::state<QlmId>("state")},
              [](Call& call) -> CommandResult {
                auto email = (*call.state<QlmId>("state"))->pending_email();
                return email ? Json(*email) : Json(nullptr);
              })
      .replies(r::nullable(r::text()))
      .fails({});
}

fw::CommandDecl cancel_pending() {
  return sync("qlmid_cancel_pending", {fw::state<QlmId>("state")},
              [](Call& call) -> CommandResult {
                (*call.state<QlmId>("state"))->cancel_pending_verification();
                return Json(nullptr);
              })
      .replies(r::null())
      .fails({});
}

fw::CommandDecl forgot_password() {
  return async("qlmid_forgot_password",
               {fw::state<QlmId>("state"), fw::text("email"), fw::opt_flag("withCaptcha")},
               [](Call& call) -> CommandResult {
                 return call.blocking([c = client_of(call), email = call.text("email"),
                                       captcha = call.flag("withCaptcha")]() -> CommandResult {
                   return answer_null(c->forgot_password(email, captcha, al()));
                 });
               })
      .replies(r::null())
      .fails({});
}

fw::CommandDecl reset_password() {
  return async("qlmid_reset_password",
               {fw::state<QlmId>("state"), fw::secret(fw::text("code")), fw::secret(fw::text("newPassword")),
                fw::opt_flag("withCaptcha")},
               [](Call& call) -> CommandResult {
                 return call.blocking([c = client_of(call), code = call.secret_text("code"),
                                       password = call.secret_text("newPassword"),
                                       captcha = call.flag("withCaptcha")]() -> CommandResult {
                   return answer(c->reset_password(code.reveal(), password.reveal(), captcha, al()),
                                 [](const std::string& email) { return Json(email); });
                 });
               })
      .replies(r::text())
      .fails({});
}

fw::CommandDecl restore() {
  return async("qlmid_restore", {fw::state<QlmId>("state")},
               [](Call& call) -> CommandResult {
                 return call.blocking([c = client_of(call)]() -> CommandResult {
                   return answer(c->restore_session(), [](const std::optional<qlmid::AccountView>& v) {
                     return v ? view_json(*v) : Json(nullptr);
                   });
                 });
               })
      .replies(r::nullable(account_view_shape()))
      .fails({});
}

fw::CommandDecl refresh() {
  return async("qlmid_refresh", {fw::state<QlmId>("state")},
               [](Call& call) -> CommandResult {
                 return consent_restoring_call(call,
                                               [](qlmid::AccountClient& c) { return c.refresh_session(); });
               })
      .replies(account_view_shape())
      .fails({});
}

fw::CommandDecl refresh_account() {
  return async("qlmid_refresh_account", {fw::state<QlmId>("state")},
               [](Call& call) -> CommandResult {
                 return call.blocking([c = client_of(call)]() -> CommandResult {
                   return answer(c->fetch_account(), view_json);
                 });
               })
      .replies(account_view_shape())
      .fails({});
}

fw::CommandDecl session() {
  return sync("qlmid_session", {fw::state<QlmId>("state")},
              [](Call& call) -> CommandResult {
                auto view = (*call.state<QlmId>("state"))->current_account();
                return view ? view_json(*view) : Json(nullptr);
              })
      .replies(r::nullable(account_view_shape()))
      .fails({});
}

// The local resets of both sign-outs: they run before the service is asked and cannot fail. The
// module session goes first, then the social lists over it; the card window closes and its
// session ends. A state the host does not have has nothing to reset.
void reset_local_states(fw::App& app, pay::PayState& pay) {
  const auto& states = app.states();
  if (auto session = states.get<game_modules::ModuleSession>()) game_modules::reset_module_session(*session);
  if (auto social = states.get<game_modules::SocialState>()) game_modules::reset_social_state(*social);
  if (states.get<pay::CardSessions>()) pay::close_card_window_on_logout(app);
  pay::reset_pay_state(pay);
}

fw::CommandDecl logout() {
  return async("qlmid_logout", {fw::state<QlmId>("state"), fw::state<pay::PayState>("pay")},
               [](Call& call) -> CommandResult {
                 reset_local_states(call.app(), *call.state<pay::PayState>("pay"));
                 return call.blocking([c = client_of(call)]() -> CommandResult {
                   c->logout();
                   return Json(nullptr);
                 });
               })
      .replies(r::null())
      .fails({});
}

fw::CommandDecl logout_all() {
  return async("qlmid_logout_all", {fw::state<QlmId>("state"), fw::state<pay::PayState>("pay")},
               [](Call& call) -> CommandResult {
                 reset_local_states(call.app(), *call.state<pay::PayState>("pay"));
                 return call.blocking(
                     [c = client_of(call)]() -> CommandResult { return answer_null(c->logout_all()); });
               })
      .replies(r::null())
      .fails({});
}

}  // namespace

std::vector<fw::CommandDecl> auth_commands() {
  return {login(),         register_account(), verify_mfa(),      verify_email(),   resend_email_code(),
          pending_email(), cancel_pending(),   forgot_password(), reset_password(), restore(),
          refresh(),       refresh_account(),  session(),         logout(),         logout_all()};
}

}  // namespace qlm::commands
