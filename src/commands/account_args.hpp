#pragma once
// The account commands' shared frame: reading the record arguments and writing results and
// account errors as the interface expects them.
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "framework/command.hpp"
#include "qlmid/account_client.hpp"
#include "qlmid/account_error.hpp"
#include "qlmid/login_result.hpp"
#include "qlmid/password_sign_in.hpp"
#include "qlmid/request_helpers.hpp"

namespace qlm::commands {

// The record as `ConsentInput`: an object with string `termsVersion` and `privacyVersion`, or an
// array of exactly those two strings. On failure the reader's reason.
[[nodiscard]] std::expected<qlmid::ConsentInput, std::string> read_consent(const fw::Json& value);
// The record as `Proof`: {"method":"password","password"} or {"method":"emailCode","code"}.
[[nodiscard]] std::expected<qlmid::Proof, std::string> read_proof(const fw::Json& value);

// The framework's invalid-argument answer for a record that does not read.
[[nodiscard]] fw::CommandResult invalid_record(const fw::Call& call, std::string_view key,
                                               const std::string& reason);

// The answer for a failed account operation: the error record as the client returned it.
[[nodiscard]] fw::CommandResult account_failure(const qlmid::AccountError& error);

// The interface's `AccountView`: {"account": the summary, "restrictions": [...]}.
fw::Json account_view_record(const qlmid::AccountView& view);
// The interface's `AuthResultView`, its session variant carrying the `AccountView` above.
fw::Json auth_result_record(const qlmid::AuthResultView& result);

// The reply shapes of the two records above.
fw::Json account_view_shape();
fw::Json auth_result_shape();

// The abort answer every asynchronous account command declares.
fw::Json client_internal_record();

// An asynchronous account command: its blocking work that aborts answers "CLIENT_INTERNAL".
fw::CommandDecl async_account(std::string_view name, std::vector<fw::Param> params, fw::Body body);
fw::CommandDecl sync_account(std::string_view name, std::vector<fw::Param> params, fw::Body body);

// The account client behind the call's `state`, cloned for its blocking task.
std::shared_ptr<qlmid::AccountClient> client_of(const fw::Call& call);

// The Accept-Language value of the interface locale now.
std::optional<std::string> accept_language_now();

// Consent was outdated before a refresh or an acceptance and no longer is after it.
bool consent_restored(bool outdated_before, const qlmid::AccountView& after);

// Runs `step` (a refresh, an acceptance of the consents) with the call's account client on the
// blocking pool and answers its `AccountView`. When it restored a session whose consent was
// outdated, the module session is tried again at once and, once answered, the overlay's consent
// step starts.
[[nodiscard]] fw::CommandResult consent_restoring_call(
    const fw::Call& call,
    std::function<qlmid::AccountResult<qlmid::AccountView>(qlmid::AccountClient&)> step);

// Writes a result through `to_json`, or answers its error.
template <class T, class F>
[[nodiscard]] fw::CommandResult answer(const qlmid::AccountResult<T>& result, F&& to_json) {
  if (!result) return account_failure(result.error());
  return fw::Json(to_json(*result));
}
[[nodiscard]] inline fw::CommandResult answer_null(const qlmid::AccountResult<void>& result) {
  if (!result) return account_failure(result.error());
  return fw::Json(nullptr);
}

}  // namespace qlm::commands
