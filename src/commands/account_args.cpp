#include "commands/account_args.hpp"

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "app/record_shape.hpp"
#include "app/ui_locale.hpp"
#include "framework/arg_reader.hpp"
#include "game_modules/module_session.hpp"
#include "overlay/update_state.hpp"
#include "overlay/update_threads.hpp"
#include "platform/named_thread.hpp"

namespace qlm::commands {

[[nodiscard]] std::expected<qlmid::ConsentInput, std::string> read_consent(const fw::Json& value) {
  // The record's one reading: an object (other keys ignored) or an array of exactly the two texts.
  auto consent = app::decode_json_value<qlmid::ConsentInput>(value);
  if (!consent) return std::unexpected(std::move(consent.error().message));
  return std::move(*consent);
}

[[nodiscard]] std::expected<qlmid::Proof, std::string> read_proof(const fw::Json& value) {
  if (!value.is_object()) return std::unexpected(std::string("expected an object"));
  auto method = value.find("method");
  if (method == value.end()) return std::unexpected(std::string("missing field `method`"));
  qlmid::Proof proof;
  std::string field;
  if (method->is_string() && *method == "password") {
    proof.method = qlmid::Proof::Method::Password;
    field = "password";
  } else if (method->is_string() && *method == "emailCode") {
    proof.method = qlmid::Proof::Method::EmailCode;
    field = "code";
  } else {
    return std::unexpected(std::string("unknown variant, expected one of `password`, `emailCode`"));
  }
  auto it = value.find(field);
  if (it == value.end()) return std::unexpected("missing field `" + field + "`");
  if (!it->is_string()) return std::unexpected("field `" + field + "` is not a string");
  proof.value = platform::SecretText(it->get_ref<const std::string&>());
  return proof;
}

[[nodiscard]] fw::CommandResult invalid_record(const fw::Call& call, std::string_view key,
                                               const std::string& reason) {
  return std::unexpected(fw::Json(fw::invalid_args_text(call.command(), key, reason)));
}

[[nodiscard]] fw::CommandResult account_failure(const qlmid::AccountError& error) {
  return std::unexpected(fw::Json(qlmid::serialize_account_error(error)));
}

fw::Json account_view_record(const qlmid::AccountView& view) { return qlmid::account_view_json(view); }

fw::Json auth_result_record(const qlmid::AuthResultView& result) { return qlmid::auth_result_json(result); }

fw::Json account_view_shape() { return app::shape_of<qlmid::AccountView>(); }

// The variants qlmid::auth_result_json writes, each told by its "type".
fw::Json auth_result_shape() {
  namespace r = fw::reply;
  const auto methods = r::list(r::text());
  return r::one_of({
      r::record({{"type", r::texts({"session"})}, {"session", account_view_shape()}}),
      r::record({{"type", r::texts({"mfaRequired"})}, {"methods", methods}}),
      r::record({{"type", r::texts({"linkConfirmationRequired"})},
                 {"provider", r::text()},
                 {"methods", methods},
                 {"mfaRequired", r::boolean()},
                 {"emailMasked", r::nullable(r::text())},
                 {"expiresIn", r::number()}}),
      r::record({{"type", r::texts({"verificationPending"})}}),
  });
}

fw::CommandDecl async_account(std::string_view name, std::vector<fw::Param> params, fw::Body body) {
  return {name, fw::CommandKind::async, std::move(params), std::move(body), client_internal_record()};
}

fw::CommandDecl sync_account(std::string_view name, std::vector<fw::Param> params, fw::Body body) {
  return {name, fw::CommandKind::sync, std::move(params), std::move(body)};
}

std::shared_ptr<qlmid::AccountClient> client_of(const fw::Call& call) {
  return call.state<qlmid::QlmId>("state")->shared();
}

std::optional<std::string> accept_language_now() { return app::accept_language(); }

bool consent_restored(bool outdated_before, const qlmid::AccountView& after) {
  if (!outdated_before) return false;
  for (const auto& r : after.restrictions) {
    if (r == "consent_outdated") return false;
  }
  return true;
}

namespace {

// The update controller's consent step (the release channel refresh, then the update scheduling)
// on the detached "overlay-consent" thread. A failure to start it is ignored: nothing waits for it.
void start_overlay_consent_thread(overlay::ControllerHandle controller) {
  (void)platform::spawn_named_thread("overlay-consent", [controller = std::move(controller)] {
    overlay::run_consent_update_step(controller);
  });
}

}  // namespace

[[nodiscard]] fw::CommandResult consent_restoring_call(
    const fw::Call& call,
    std::function<qlmid::AccountResult<qlmid::AccountView>(qlmid::AccountClient&)> step) {
  // Shared with the blocking task, which may outlive this call when the runtime shuts down.
  auto restored = std::make_shared<std::atomic<bool>>(false);
  auto session = call.app().states().get<game_modules::ModuleSession>();
  auto result =
      call.blocking([c = client_of(call), step = std::move(step), restored, session]() -> fw::CommandResult {
        const bool outdated = c->has_consent_outdated_restriction();
        auto after = step(*c);
        if (after && consent_restored(outdated, *after)) {
          if (session) session->clear_backoff();
          restored->store(true);
        }
        return answer(after, account_view_record);
      });
  if (result && restored->load()) {
    if (auto update = call.app().states().get<overlay::UpdateState>())
      start_overlay_consent_thread(update->controller);
  }
  return result;
}

fw::Json client_internal_record() { return fw::Json{{"code", qlmid::client_code::internal}}; }

}  // namespace qlm::commands
