#include "commands/card_commands.hpp"

#include "app/record_shape.hpp"
#include "commands/store_frame.hpp"
#include "framework/arg_reader.hpp"
#include "pay/card_submit.hpp"
#include "pay/card_window.hpp"
#include "platform/settings/card_provider_settings.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;
using pay::CardSessions;
using pay::PayState;

template <class T>
[[nodiscard]] std::expected<T, CommandResult> read_card_record(const Call& call, std::string_view key) {
  auto read = app::decode_json_value<T>(call.record(key));
  if (!read)
    return std::unexpected(CommandResult(
        std::unexpected(Json(fw::invalid_args_text(call.command(), key, read.error().message)))));
  return std::move(*read);
}

fw::CommandDecl card_start() {
  return store_command(
             "pay_card_start", {fw::state<PayState>("state"), fw::text("packageId"), fw::text("funding")},
             [](Call& call) -> CommandResult {
               auto state = call.state<PayState>("state");
               const std::string package_id = call.text("packageId");
               const std::string funding_word = call.text("funding");
               const std::string key = platform::card_provider_settings().public_key;
               if (!pay::is_card_public_key(key)) return pay_failure(pay::kCardDisabled);
               const auto funding = pay::card_funding_of(funding_word);
               if (!funding) return pay_failure(pay::pay_code::invalid_input);
               if (!state->payments_enabled) return pay_failure(pay::kPayDisabled);
               const bool live = pay::card_mode_of_key(key) == "mp_live";
               fw::App& app = call.app();
               return call.blocking([&app, state, package_id, funding, key, live]() -> CommandResult {
                 return pay_answer(pay::card_start_task(app, state, package_id, *funding, key, live),
                                   [](const auto& v) { return to_record_json(v); });
               });
             })
      .replies(app::shape_of<pay::PaymentView>())
      .fails({});
}

// The card window's own commands.
fw::CommandDecl for_card_window(fw::CommandDecl decl) {
  decl.windows = {"card"};
  return decl;
}

fw::CommandDecl card_page_event() {
  return for_card_window(store_command("card_page_event",
                                       {fw::record("report"), fw::state<CardSessions>("sessions")},
                                       [](Call& call) -> CommandResult {
                                         auto report = read_card_record<pay::CardPageReport>(call, "report");
                                         if (!report) return std::move(report.error());
                                         auto sessions = call.state<CardSessions>("sessions");
                                         return pay_answer_null(pay::card_page_event_body(
                                             call.app(), call.window_label(), *sessions, *report));
                                       }))
      .replies(fw::reply::null())
      .fails({});
}

fw::CommandDecl card_token_submit() {
  return for_card_window(
             store_command(
                 "card_token_submit",
                 {fw::record("submit"), fw::state<CardSessions>("sessions"), fw::state<PayState>("state")},
                 [](Call& call) -> CommandResult {
                   auto submit = read_card_record<pay::CardSubmitArgs>(call, "submit");
                   if (!submit) return std::move(submit.error());
                   auto sessions = call.state<CardSessions>("sessions");
                   auto state = call.state<PayState>("state");
                   return pay_answer(pay::card_token_submit_body(call.app(), call.window_label(), *sessions,
                                                                 state, *submit),
                                     pay::serialize_card_submit_result);
                 }))
      .replies(app::shape_of<pay::CardSubmitResult>())
      .fails({});
}

}  // namespace

std::vector<fw::CommandDecl> card_commands() {
  return {card_start(), card_page_event(), card_token_submit()};
}

}  // namespace qlm::commands
