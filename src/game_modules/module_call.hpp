#pragma once
// The module-credential protocol, once for every protected module call (social, in-game names,
// base-game files):
//   1. obtain the session's credential;
//   2. send with it;
//   3. when the module refused it (401: renew; 403 "MODULE_SESSION_REQUIRED": reissue), replace
//      it once and send once more; the second answer is final, there is never a second renewal;
//   4. for an answer that belongs to the signed-in account, check afterwards that the credential
//      which carried it still names the account the session is bound to. The binding generation
//      may have moved meanwhile (another call renewed or reissued the same account's session):
//      the answer is still that account's. A sign-out or another account meanwhile drops it.
#include <expected>
#include <string_view>
#include <type_traits>
#include <utility>

#include "game_modules/module_credentials.hpp"

namespace qlm::game_modules {

// What a refused answer asks of its credential.
enum class CredentialAsk { nothing, renew, reissue };

// What a module's HTTP status and error code ask: 401 whatever its code, 403 only with the code
// "MODULE_SESSION_REQUIRED".
CredentialAsk credential_ask(std::uint16_t status, std::string_view code) noexcept;

// The session gave no credential: on the first obtain (`during` nothing) or when it was asked
// to replace a refused one.
struct CredentialFailure {
  ModuleError error;
  CredentialAsk during = CredentialAsk::nothing;
};

enum class AccountCheck { none, after_success };

template <class Answer>
struct CredentialCall {
  Answer answer;                                    // the final answer
  ModuleCredential credential;                      // the credential that carried it
  CredentialAsk replaced = CredentialAsk::nothing;  // the renewal or reissue before it, if any
  bool account_changed = false;                     // a success whose account is no longer bound
};

// `send(credential)` answers a std::expected (a success or the module's failure); `ask(error)`
// says what a failure asks of the credential.
template <class Send, class Ask>
auto call_with_module_credential(ModuleCredentialSource& session, std::string_view session_base,
                                 std::string_view game_id, Send&& send, Ask&& ask, AccountCheck check)
    -> std::expected<CredentialCall<std::invoke_result_t<Send&, const ModuleCredential&>>, CredentialFailure> {
  using Answer = std::invoke_result_t<Send&, const ModuleCredential&>;
  auto credential = session.obtain_module_credential(session_base, game_id);
  if (!credential) return std::unexpected(CredentialFailure{std::move(credential.error()), CredentialAsk::nothing});
  Answer answer = send(std::as_const(*credential));
  CredentialAsk replaced = CredentialAsk::nothing;
  if (!answer) replaced = ask(std::as_const(answer.error()));
  if (replaced != CredentialAsk::nothing) {
    auto fresh = replaced == CredentialAsk::renew
                     ? session.renew_module_credential(session_base, game_id, *credential)
                     : session.reissue_module_credential(session_base, game_id, *credential);
    if (!fresh) return std::unexpected(CredentialFailure{std::move(fresh.error()), replaced});
    credential = std::move(fresh);
    answer = send(std::as_const(*credential));
  }
  bool changed = false;
  if (answer && check == AccountCheck::after_success) {
    const auto bound = session.current_module_credential();
    changed = !bound || bound->account_id != credential->account_id;
  }
  return CredentialCall<Answer>{std::move(answer), std::move(*credential), replaced, changed};
}

}  // namespace qlm::game_modules
