#pragma once
// The module-credential protocol, once for every protected module call (social, in-game names,
// base-game files, the overlay's channel policy and pre-release feed):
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

// Steps 1 to 3 alone, for a credential that may travel inside something else (a feed source that
// carries its bearer): `obtain()` and `replace(ask, rejected)` answer a std::expected of that
// carrier, `send(carrier)` answers a std::expected and `ask(error)` says what its failure asks.
template <class Carrier, class Answer>
struct ResentCall {
  Answer answer;                                    // the final answer
  Carrier carrier;                                  // what carried it
  CredentialAsk replaced = CredentialAsk::nothing;  // the renewal or reissue before it, if any
};

template <class Error>
struct ReplaceFailure {
  Error error;
  CredentialAsk during = CredentialAsk::nothing;
};

template <class Obtain, class Send, class Ask, class Replace>
auto send_with_one_replacement(Obtain&& obtain, Send&& send, Ask&& ask, Replace&& replace) {
  using Obtained = std::invoke_result_t<Obtain&>;
  using Carrier = typename Obtained::value_type;
  using Answer = std::invoke_result_t<Send&, const Carrier&>;
  using Failure = ReplaceFailure<typename Obtained::error_type>;
  using Result = std::expected<ResentCall<Carrier, Answer>, Failure>;
  Obtained carrier = obtain();
  if (!carrier) return Result(std::unexpect, Failure{std::move(carrier.error()), CredentialAsk::nothing});
  Answer answer = send(std::as_const(*carrier));
  CredentialAsk replaced = CredentialAsk::nothing;
  if (!answer) replaced = ask(std::as_const(answer.error()));
  if (replaced != CredentialAsk::nothing) {
    Obtained fresh = replace(replaced, std::as_const(*carrier));
    if (!fresh) return Result(std::unexpect, Failure{std::move(fresh.error()), replaced});
    carrier = std::move(fresh);
    answer = send(std::as_const(*carrier));
  }
  return Result(std::in_place, std::move(answer), std::move(*carrier), replaced);
}

// The whole protocol with the session's own credential. `send(credential)` answers a
// std::expected (a success or the module's failure); `ask(error)` says what a failure asks of
// the credential.
template <class Send, class Ask>
[[nodiscard]] auto call_with_module_credential(ModuleCredentialSource& session, std::string_view session_base,
                                               std::string_view game_id, Send&& send, Ask&& ask,
                                               AccountCheck check)
    -> std::expected<CredentialCall<std::invoke_result_t<Send&, const ModuleCredential&>>,
                     CredentialFailure> {
  using Answer = std::invoke_result_t<Send&, const ModuleCredential&>;
  auto call = send_with_one_replacement(
      [&] { return session.obtain_module_credential(session_base, game_id); }, send, ask,
      [&](CredentialAsk replace, const ModuleCredential& rejected) {
        return replace == CredentialAsk::renew
                   ? session.renew_module_credential(session_base, game_id, rejected)
                   : session.reissue_module_credential(session_base, game_id, rejected);
      });
  if (!call) return std::unexpected(CredentialFailure{std::move(call.error().error), call.error().during});
  bool changed = false;
  if (call->answer && check == AccountCheck::after_success) {
    const auto bound = session.current_module_credential();
    changed = !bound || bound->account_id != call->carrier.account_id;
  }
  return CredentialCall<Answer>{std::move(call->answer), std::move(call->carrier), call->replaced, changed};
}

}  // namespace qlm::game_modules
