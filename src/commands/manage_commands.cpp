// The account management commands: password, e-mail address, consents and legal documents,
// display name, language, re-authentication, identity links and the link confirmation.
#include <memory>

#include "commands/account_args.hpp"
#include "commands/account_commands.hpp"
#include "framework/app.hpp"
#include "framework/backend.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;
namespace r = fw::reply;
using qlmid::QlmId;

Json view_json(const qlmid::AccountView& v) { return account_view_record(v); }
Json auth_json(const qlmid::AuthResultView& v) { return auth_result_record(v); }

fw::CommandDecl change_password() {
  return async_account(
             "qlmid_change_password",
             {fw::state<QlmId>("state"), fw::secret(fw::opt_text("currentPassword")),
              fw::secret(fw::text("newPassword")), fw::secret(fw::opt_text("mfaCode")),
              fw::opt_flag("withCaptcha")},
             [](Call& call) -> CommandResult {
               return call.blocking([c = client_of(call), current = call.opt_secret_text("currentPassword"),
                                     next = call.secret_text("newPassword"),
                                     mfa = call.opt_secret_text("mfaCode"),
                                     captcha = call.flag("withCaptcha")]() -> CommandResult {
                 return answer(c->change_password(current, next.reveal(), mfa, captcha), view_json);
               });
             })
      .replies(account_view_shape())
      .fails({});
}

fw::CommandDecl request_email_change() {
  return async_account(
             "qlmid_request_email_change", {fw::state<QlmId>("state"), fw::text("newEmail")},
             [](Call& call) -> CommandResult {
               return call.blocking([c = client_of(call), email = call.text("newEmail")]() -> CommandResult {
                 return answer_null(c->request_email_change(email, accept_language_now()));
               });
             })
      .replies(r::null())
      .fails({});
}

fw::CommandDecl confirm_email() {
  return async_account("qlmid_confirm_email", {fw::state<QlmId>("state"), fw::secret(fw::text("code"))},
                       [](Call& call) -> CommandResult {
                         return call.blocking(
                             [c = client_of(call), code = call.secret_text("code")]() -> CommandResult {
                               return answer(c->confirm_email_change(code.reveal()), view_json);
                             });
                       })
      .replies(account_view_shape())
      .fails({});
}

fw::CommandDecl accept_consents() {
  return async_account("qlmid_accept_consents", {fw::state<QlmId>("state"), fw::record("consent")},
                       [](Call& call) -> CommandResult {
                         auto consent = read_consent(call.record("consent"));
                         if (!consent) return invalid_record(call, "consent", consent.error());
                         return consent_restoring_call(call, [consent = *consent](qlmid::AccountClient& c) {
                           return c.accept_consents(consent, accept_language_now());
                         });
                       })
      .replies(account_view_shape())
      .fails({});
}

fw::CommandDecl legal_documents() {
  return async_account("qlmid_legal_documents", {fw::state<QlmId>("state")},
                       [](Call& call) -> CommandResult {
                         auto state = call.state<QlmId>("state");
                         return call.blocking([state]() -> CommandResult {
                           auto fetched = (*state)->fetch_legal_documents(accept_language_now());
                           if (!fetched) return account_failure(fetched.error());
                           Json versions{{"termsVersion", fetched->terms.version},
                                         {"privacyVersion", fetched->privacy.version}};
                           auto& slot = state->legal_documents_slot();
                           std::lock_guard lock(slot.lock);
                           slot.value = std::move(*fetched);
                           return versions;
                         });
                       })
      .replies(r::record({{"termsVersion", r::text()}, {"privacyVersion", r::text()}}))
      .fails({});
}

fw::CommandDecl open_legal_document() {
  return sync_account("qlmid_open_legal_document", {fw::state<QlmId>("state"), fw::text("document")},
                      [](Call& call) -> CommandResult {
                        const std::string document = call.text("document");
                        std::string url;
                        {
                          auto& slot = call.state<QlmId>("state")->legal_documents_slot();
                          std::lock_guard lock(slot.lock);
                          if (!slot.value)
                            return account_failure({std::string(qlmid::client_code::no_flow), {}, {}});
                          if (document == "terms") {
                            url = slot.value->terms.url;
                          } else if (document == "privacy") {
                            url = slot.value->privacy.url;
                          } else {
                            return account_failure({std::string(qlmid::client_code::invalid_input), {}, {}});
                          }
                        }
                        if (!call.app().backend().open_url(url))
                          return account_failure({"CLIENT_BROWSER", {}, {}});
                        return Json(nullptr);
                      })
      .replies(r::null())
      .fails({});
}

fw::CommandDecl check_display_name() {
  return async_account(
             "qlmid_check_display_name", {fw::state<QlmId>("state"), fw::text("name")},
             [](Call& call) -> CommandResult {
               return call.blocking([c = client_of(call), name = call.text("name")]() -> CommandResult {
                 return answer(c->check_display_name(name), [](const qlmid::DisplayNameAvailability& a) {
                   Json out{{"available", a.available}};
                   if (a.reason && !a.reason->empty()) out["reason"] = *a.reason;
                   return out;
                 });
               });
             })
      .replies(r::record({{"available", r::boolean()}, r::opt("reason", r::text())}))
      .fails({});
}

fw::CommandDecl set_display_name() {
  return async_account(
             "qlmid_set_display_name", {fw::state<QlmId>("state"), fw::text("name")},
             [](Call& call) -> CommandResult {
               return call.blocking([c = client_of(call), name = call.text("name")]() -> CommandResult {
                 return answer(c->set_display_name(name), view_json);
               });
             })
      .replies(account_view_shape())
      .fails({});
}

fw::CommandDecl update_locale() {
  return async_account(
             "qlmid_update_locale", {fw::state<QlmId>("state"), fw::text("locale")},
             [](Call& call) -> CommandResult {
               return call.blocking([c = client_of(call), locale = call.text("locale")]() -> CommandResult {
                 return answer(c->update_account_locale(locale), view_json);
               });
             })
      .replies(account_view_shape())
      .fails({});
}

fw::CommandDecl send_reauth_code() {
  return async_account("qlmid_send_reauth_code", {fw::state<QlmId>("state")},
                       [](Call& call) -> CommandResult {
                         return call.blocking([c = client_of(call)]() -> CommandResult {
                           return answer_null(c->send_reauth_code(accept_language_now()));
                         });
                       })
      .replies(r::null())
      .fails({});
}

fw::CommandDecl reauthenticate() {
  return async_account("qlmid_reauthenticate",
                       {fw::state<QlmId>("state"), fw::secret(fw::record("proof")),
                        fw::secret(fw::opt_text("mfaCode")), fw::opt_flag("withCaptcha")},
                       [](Call& call) -> CommandResult {
                         auto proof = read_proof(call.record("proof"));
                         if (!proof) return invalid_record(call, "proof", proof.error());
                         return call.blocking([c = client_of(call), proof = *proof,
                                               mfa = call.opt_secret_text("mfaCode"),
                                               captcha = call.flag("withCaptcha")]() -> CommandResult {
                           return answer_null(c->reauthenticate(proof, mfa, captcha));
                         });
                       })
      .replies(r::null())
      .fails({});
}

fw::CommandDecl unlink_identity() {
  return async_account("qlmid_unlink_identity", {fw::state<QlmId>("state"), fw::text("provider")},
                       [](Call& call) -> CommandResult {
                         return call.blocking(
                             [c = client_of(call), provider = call.text("provider")]() -> CommandResult {
                               return answer(c->unlink_identity(provider), view_json);
                             });
                       })
      .replies(account_view_shape())
      .fails({});
}

fw::CommandDecl confirm_link() {
  return async_account("qlmid_confirm_link",
                       {fw::state<QlmId>("state"), fw::secret(fw::record("proof")),
                        fw::secret(fw::opt_text("mfaCode")), fw::opt_flag("withCaptcha")},
                       [](Call& call) -> CommandResult {
                         auto proof = read_proof(call.record("proof"));
                         if (!proof) return invalid_record(call, "proof", proof.error());
                         return call.blocking([c = client_of(call), proof = *proof,
                                               mfa = call.opt_secret_text("mfaCode"),
                                               captcha = call.flag("withCaptcha")]() -> CommandResult {
                           return answer(c->confirm_oauth_link(proof, mfa, captcha, accept_language_now()),
                                         auth_json);
                         });
                       })
      .replies(auth_result_shape())
      .fails({});
}

fw::CommandDecl send_link_email_code() {
  return async_account("qlmid_send_link_email_code", {fw::state<QlmId>("state")},
                       [](Call& call) -> CommandResult {
                         return call.blocking([c = client_of(call)]() -> CommandResult {
                           return answer_null(c->send_link_email_code(accept_language_now()));
                         });
                       })
      .replies(r::null())
      .fails({});
}

}  // namespace

std::vector<fw::CommandDecl> manage_commands() {
  return {change_password(), request_email_change(), confirm_email(),      accept_consents(),
          legal_documents(), open_legal_document(),  check_display_name(), set_display_name(),
          update_locale(),   send_reauth_code(),     reauthenticate(),     unlink_identity(),
          confirm_link(),    send_link_email_code()};
}

}  // namespace qlm::commands
