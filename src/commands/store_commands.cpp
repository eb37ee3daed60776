/*
 * Declares the wallet, charge, USDT, conversion and founder commands, and the answer of the
 * confirmation window. Most are made by two templates, plain and with_arg, which wrap a pay body;
 * payments that may have a card window and spends that need confirming have wrappers of their own.
 * The pay_ commands pass the payments gate, run their body on the blocking pool and write its
 * result through the shared answer helpers. A spend's body is given a confirmer, while
 * confirm_answer passes the window's choice to the broker state.
 */
#include "commands/store_commands.hpp"

#include "app/coded_error.hpp"
#include "app/record_shape.hpp"
#include "app/ui_locale.hpp"
#include "commands/store_frame.hpp"
#include "pay/card_window.hpp"
#include "pay/charge_bodies.hpp"
#include "pay/confirm_window.hpp"
#include "pay/spend_bodies.hpp"
#include "pay/usdt_bodies.hpp"
#include "pay/wallet_bodies.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;
using pay::PayState;

// The key must stay "state", because gated_pay_state looks the payment state up under that name.
const fw::Param kState = fw::state<PayState>("state");

// Doubles as a marker: body_reply recognizes this closure's type and derives the reply shape from
// the record itself, so a command with any other writer has to supply its shape.
constexpr auto kRecord = [](const auto& value) { return to_record_json(value); };

// The reply shape of a body answering a PayResult<T>: the record T when it is written as it is
// (`kRecord`), else the shape `write` is declared with.
template <class Result, class Write>
fw::Json body_reply(fw::Json written_shape) {
  // The constexpr object has a const type, while a writer passed by value is deduced without
  // const. Unless const is removed the two would never match, and kRecord commands would be
  // declared with `written_shape`, which is null for them.
  if constexpr (std::is_same_v<Write, std::remove_const_t<decltype(kRecord)>>)
    return app::shape_of<typename Result::value_type>();
  else
    return written_shape;
}

// A store command whose body takes the payment state and nothing else.
template <class Body, class Write>
fw::CommandDecl plain(std::string_view name, Body body, Write write, fw::Json written_shape = nullptr) {
  using Result = std::invoke_result_t<Body, PayState&>;
  return store_command(name, {kState},
                       [body, write](Call& call) -> CommandResult {
                         auto state = gated_pay_state(call);
                         if (!state) return pay_failure(pay::kPayDisabled);
                         return call.blocking([state, body, write]() -> CommandResult {
                           return pay_answer(body(*state), write);
                         });
                       })
      .replies(body_reply<Result, Write>(std::move(written_shape)))
      .fails({});
}

// A store command whose body takes the payment state and one argument of the call.
template <class Body, class Write>
fw::CommandDecl with_arg(std::string_view name, fw::Param arg, Body body, Write write) {
  using Result = decltype([] {
    // The optional form is tested first because a std::string converts to an optional one, so a
    // body taking an optional would pass a string test too. The lambda sits in decltype and is
    // never run; it just picks the type.
    if constexpr (std::is_invocable_v<Body, PayState&, const std::optional<std::string>&>)
      return std::invoke_result_t<Body, PayState&, const std::optional<std::string>&>{};
    else
      return std::invoke_result_t<Body, PayState&, const std::string&>{};
  }());
  return store_command(
             name, {kState, arg},
             [body, write, key = arg.key, optional = arg.optional](Call& call) -> CommandResult {
               // Both kinds of argument are held as an optional: "cursor" is read with opt_text
               // and may be empty, while "packageId" is read with text and is filled.
               std::optional<std::string> value =
                   optional ? call.opt_text(key) : std::optional(call.text(key));
               auto state = gated_pay_state(call);
               if (!state) return pay_failure(pay::kPayDisabled);
               return call.blocking([state, body, write, value]() -> CommandResult {
                 if constexpr (std::is_invocable_v<Body, PayState&, const std::optional<std::string>&>) {
                   return pay_answer(body(*state, value), write);
                 } else {
                   // Dereferenced without a check, so a body taking a plain string must be
                   // declared with a required parameter such as fw::text. Paired with fw::opt_text
                   // it would read an empty optional when the argument is left out.
                   return pay_answer(body(*state, *value), write);
                 }
               });
             })
      .replies(body_reply<Result, Write>(nullptr))
      .fails({});
}

// A status or cancel whose answer shows the payment settled also ends its card window.
fw::CommandDecl payment_status(std::string_view name,
                               pay::PayResult<pay::PaymentView> (*body)(PayState&, const std::string&)) {
  return store_command(name, {kState, fw::text("paymentId")},
                       [body](Call& call) -> CommandResult {
                         const std::string payment_id = call.text("paymentId");
                         auto state = gated_pay_state(call);
                         if (!state) return pay_failure(pay::kPayDisabled);
                         fw::App& app = call.app();
                         return call.blocking([state, body, payment_id, &app]() -> CommandResult {
                           // The id and state in the body's answer decide about the window, not
                           // the id that was asked for. A failed body leaves the window alone,
                           // since an error does not show that the payment settled. The check
                           // comes before the reply is written, so it happens even if the record
                           // then cannot be serialized.
                           auto answer = body(*state, payment_id);
                           if (answer)
                             pay::close_card_window_if_settled(app, answer->payment_id, answer->state);
                           return pay_answer(answer, kRecord);
                         });
                       })
      .replies(app::shape_of<pay::PaymentView>())
      .fails({});
}

// ---- the spends ------------------------------------------------------------------------------

fw::CommandDecl convert() {
  return store_command("pay_convert", {kState, fw::text("gameId"), fw::text("offerId")},
                       [](Call& call) -> CommandResult {
                         const std::string game_id = call.text("gameId");
                         const std::string offer_id = call.text("offerId");
                         auto state = gated_pay_state(call);
                         if (!state) return pay_failure(pay::kPayDisabled);
                         // Read once while the call is handled and carried into the task, so a
                         // language change after that does not reach this spend.
                         const std::string locale = app::current_ui_locale();
                         fw::App& app = call.app();
                         return call.blocking([state, &app, locale, game_id, offer_id]() -> CommandResult {
                           // The confirmer lives on the task's stack for this one spend. It is
                           // built on `app`, captured by reference, so the application object has
                           // to outlive the task.
                           pay::WindowSpendConfirmer confirmer(app);
                           return pay_answer(pay::convert_body(*state, confirmer, locale, game_id, offer_id),
                                             kRecord);
                         });
                       })
      .replies(app::shape_of<pay::ConversionView>())
      .fails({});
}

fw::CommandDecl activate_founder() {
  // Takes the same steps as convert, with a tier in place of an offer; a change to how spends are
  // confirmed belongs in both.
  return store_command("pay_activate_founder", {kState, fw::text("gameId"), fw::text("tierId")},
                       [](Call& call) -> CommandResult {
                         const std::string game_id = call.text("gameId");
                         const std::string tier_id = call.text("tierId");
                         auto state = gated_pay_state(call);
                         if (!state) return pay_failure(pay::kPayDisabled);
                         const std::string locale = app::current_ui_locale();
                         fw::App& app = call.app();
                         return call.blocking([state, &app, locale, game_id, tier_id]() -> CommandResult {
                           pay::WindowSpendConfirmer confirmer(app);
                           return pay_answer(
                               pay::activate_founder_body(*state, confirmer, locale, game_id, tier_id),
                               kRecord);
                         });
                       })
      .replies(app::shape_of<pay::MembershipView>())
      .fails({});
}

// ---- the confirmation window -----------------------------------------------------------------

fw::CommandDecl confirm_answer() {
  // Built directly rather than through store_command, so the payments switch is not consulted here
  // and an answer still reaches the broker after payments are switched off.
  return fw::CommandDecl{
      "confirm_answer",
      fw::CommandKind::sync,
      {fw::text("nonce"), fw::flag("accept"), fw::state<pay::SpendConfirmBroker>("broker")},
      [](Call& call) -> CommandResult {
        auto broker = call.state<pay::SpendConfirmBroker>("broker");
        // The broker gets the calling window's label along with the nonce, and the time from the
        // steady clock, which changes to the wall clock do not move. Declining is an answer too:
        // accept = false replies null, just as true does, once the broker takes it.
        auto answered = broker->answer(call.window_label(), call.text("nonce"), call.flag("accept"),
                                       std::chrono::steady_clock::now());
        if (!answered) return std::unexpected(Json(app::format_coded_error(answered.error())));
        return Json(nullptr);
      },
      nullptr,
      {"confirm"}}
      .replies(fw::reply::null())
      .fails({});
}

}  // namespace

std::vector<fw::CommandDecl> store_commands() {
  using namespace pay;
  std::vector<fw::CommandDecl> all;
  all.push_back(plain("pay_wallet", wallet_body, kRecord));
  all.push_back(with_arg("pay_ledger", fw::opt_text("cursor"), ledger_body, kRecord));
  all.push_back(plain("pay_packages", packages_body, kRecord));
  all.push_back(with_arg("pay_payments", fw::opt_text("cursor"), payments_body, kRecord));
  all.push_back(plain("pay_memberships", memberships_body, kRecord));
  all.push_back(with_arg("pay_create_charge", fw::text("packageId"), create_charge_body, kRecord));
  all.push_back(with_arg("pay_charge_qr", fw::text("paymentId"), charge_qr_body, kRecord));
  all.push_back(payment_status("pay_charge_status", charge_status_body));
  all.push_back(payment_status("pay_cancel_charge", cancel_charge_body));
  all.push_back(plain(
      "pay_usdt_wallet", usdt_wallet_body,
      [](const std::optional<WalletLinkView>& wallet)
          -> std::expected<nlohmann::ordered_json, app::RecordError> {
        nlohmann::ordered_json out;
        // Set first so that the key is present in both cases: with no wallet linked the reply is
        // {"wallet": null}, not a bare null.
        out["wallet"] = nullptr;
        if (!wallet) return out;
        auto written = to_record_json(*wallet);
        if (!written) return std::unexpected(std::move(written.error()));
        out["wallet"] = std::move(*written);
        return out;
      },
      fw::reply::record({{"wallet", fw::reply::nullable(app::shape_of<WalletLinkView>())}})));
  all.push_back(with_arg("pay_usdt_link", fw::text("address"), usdt_link_body, kRecord));
  all.push_back(store_command("pay_usdt_unlink", {kState},
                              [](Call& call) -> CommandResult {
                                auto state = gated_pay_state(call);
                                if (!state) return pay_failure(pay::kPayDisabled);
                                return call.blocking([state]() -> CommandResult {
                                  return pay_answer_null(usdt_unlink_body(*state));
                                });
                              })
                    .replies(fw::reply::null())
                    .fails({}));
  all.push_back(plain("pay_usdt_intent", usdt_intent_body, kRecord));
  all.push_back(plain("pay_usdt_deposits", usdt_deposits_body, kRecord));
  all.push_back(with_arg("pay_offers", fw::text("gameId"), offers_body, kRecord));
  all.push_back(convert());
  all.push_back(with_arg("pay_conversion", fw::text("conversionId"), conversion_body, kRecord));
  all.push_back(with_arg("pay_founder_tiers", fw::text("gameId"), founder_tiers_body, kRecord));
  all.push_back(activate_founder());
  all.push_back(confirm_answer());
  return all;
}

}  // namespace qlm::commands
