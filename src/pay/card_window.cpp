/*
 * Reserves a card payment at the service, opens a separate window for it and clears up again
 * however the purchase ends. card_start_task drives the start: it claims the slot in CardSessions,
 * lets card_start_body create and check the payment, then hands it to open_card_window, which
 * installs the session before the window exists. A random nonce ties together the page, the
 * session, the window's destroyed event and the timers, so a late event from an old purchase does
 * not end a newer one. Each ending takes the session out of the slot first, and the one that gets
 * it cancels the payment unless a token was already sent.
 */
#include "pay/card_window.hpp"

#include <future>
#include <system_error>

#include "app/dialog_texts.hpp"
#include "app/main_thread_call.hpp"
#include "app/main_window.hpp"
#include "app/ui_locale.hpp"
#include "framework/random_token.hpp"
#include "pay/card_profiles.hpp"
#include "pay/charge_bodies.hpp"
#include "pay/pay_endpoints.hpp"
#include "pay/pay_values.hpp"
#include "pay/spend_prompt.hpp"
#include "pay/store_gate.hpp"
#include "pay/wallet_bodies.hpp"
#include "platform/named_thread.hpp"
#include "platform/url.hpp"

namespace qlm::pay {
namespace {

constexpr const char* kBackground = "#030c15";

PayError card_error(std::string_view code) { return pay_error_message(code); }

// The word goes into the page payload and is also compared with the service's answer in
// card_start_body, so its spelling must suit both; card_funding_of is the reverse mapping.
const char* funding_word(CardFunding funding) { return funding == CardFunding::debit ? "debit" : "credit"; }

std::string card_text(std::string_view locale, std::string_view name) {
  return app::dialog_text(locale, "dialog.pay.card." + std::string(name));
}

// Matches whole locale names only: "es" becomes "es-AR", while anything not listed, a bare "pt"
// included, falls back to "en-US".
std::string mp_locale_of(std::string_view locale) {
  if (locale == "pt-BR") return "pt-BR";
  if (locale == "es") return "es-AR";
  return "en-US";
}

// Starts a detached thread; one that cannot start leaves its work undone (the reserved payment
// is then left to the service; the session ends with its window).
template <class F>
void detached(F&& work) {
  (void)platform::spawn_named_thread("card-window", std::forward<F>(work));
}

// Runs for a close by the user as well as for one made by this code. In the second case the
// session was normally taken beforehand, so take() finds nothing and no second cancel is sent; the
// profile folder is removed in both cases.
void on_card_window_event(fw::App& app, const std::filesystem::path& folder, const std::string& nonce,
                          const fw::WindowEvent& event) {
  if (event.kind != fw::WindowEvent::Kind::destroyed) return;
  remove_card_profile_later(folder);
  auto sessions = app.states().get<CardSessions>();
  if (!sessions) return;
  if (auto taken = sessions->take(nonce)) release_reserved_card_payment(app, *taken);
}

void close_card_window(fw::App& app) {
  if (auto window = app.window(kCardLabel)) (void)window->close();
}

}  // namespace

// One instance shared by the whole process and returned by reference. A changed value affects only
// timers started afterwards, since each timer reads its delay when it is scheduled.
CardTimings& card_timings() {
  static CardTimings timings;
  return timings;
}

std::optional<CardFunding> card_funding_of(std::string_view word) {
  if (word == "credit") return CardFunding::credit;
  if (word == "debit") return CardFunding::debit;
  return std::nullopt;
}

// Works in whole cents, without floating point. For 123405 cents the grouped part is 1234 and the
// fraction is 5, padded to "05"; only the locale "en" gets a point before the decimals, the others
// a comma.
std::string format_card_money(std::string_view locale, std::uint64_t cents) {
  const std::uint64_t fraction = cents % 100;
  return "R$ " + group_digits(locale, cents / 100) + (locale == "en" ? "." : ",") +
         (fraction < 10 ? "0" : "") + std::to_string(fraction);
}

// Each installment must be at least 500 cents, with 18 as the ceiling: 2300 cents on credit give
// 4, 100000 give 18 and 499 give 0. Debit is a single payment, so it gives 1 from 500 cents up and
// 0 below. The minimum is taken in 64 bits before the cast, so a huge amount cannot wrap.
std::uint32_t card_installment_limit(std::uint64_t amount_cents, CardFunding funding) {
  if (funding == CardFunding::debit) return amount_cents >= 500 ? 1 : 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(amount_cents / 500, 18));
}

nlohmann::ordered_json card_page_texts(std::string_view locale, const PaymentView& payment,
                                       CardFunding funding) {
  const bool debit = funding == CardFunding::debit;
  // The same three figures as the wallet page: the price without the fee, the fee, and what the
  // card is charged; so the summary adds up whatever a credit costs in the package.
  const std::uint64_t net =
      payment.amount_cents > payment.fee_cents ? payment.amount_cents - payment.fee_cents : 0;
  const app::Placeholders summary{{"credits", group_digits(locale, payment.credits)},
                                  {"amount", format_card_money(locale, net)},
                                  {"fee", format_card_money(locale, payment.fee_cents)},
                                  {"total", format_card_money(locale, payment.amount_cents)}};
  nlohmann::ordered_json text;
  text["title"] = card_text(locale, debit ? "titleDebit" : "titleCredit");
  text["summary"] = app::fill_dialog_placeholders(card_text(locale, "summary"), summary, locale);
  text["interest"] = card_text(locale, debit ? "interestDebit" : "interestCredit");
  // These keys name both the catalogue entry and the payload field, and do not depend on the
  // funding; the entries with a debit and a credit wording are set separately.
  for (const char* key : {"secure", "loading", "submitting", "processing", "challenge", "paid", "failed",
                          "error", "unavailable", "cooldown", "retry", "close"})
    text[key] = card_text(locale, key);
  text["brand"] = card_text(locale, debit ? "brandDebit" : "brandCredit");
  text["debitOne"] = card_text(locale, "debitOne");
  text["closeHint"] = card_text(locale, "closeHint");
  return text;
}

// The origins are pasted unescaped into single-quoted script strings and joined with "||", so the
// list needs at least one entry and none may hold a quote or a backslash. In a frame, or on
// another origin, the condition is false and the payload is never defined.
std::string card_init_script(const std::string& payload_json, const std::vector<std::string>& origins) {
  std::string condition = "window===window.top&&(";
  for (std::size_t i = 0; i < origins.size(); ++i) {
    if (i) condition += "||";
    condition += "location.protocol+'//'+location.host==='" + origins[i] + "'";
  }
  condition += ")";
  // Dumping the JSON text once more as a string yields a quoted script literal: {"a":1} becomes
  // "{\"a\":1}", which JSON.parse turns back into the object. The replace handler swaps invalid
  // UTF-8 for a replacement character, where the default would throw.
  const std::string literal = fw::Json(payload_json).dump(-1, ' ', false, fw::Json::error_handler_t::replace);
  return "if(" + condition + ")Object.defineProperty(window,'__QLM_CARD__',{value:Object.freeze(JSON.parse(" +
         literal + ")),writable:false,configurable:false});";
}

bool is_card_page_url(std::string_view url) {
  if (url == "qlmcard://localhost/card.html") return true;
  auto parsed = platform::parse_url(url);
  return parsed && parsed->scheme == "http" && parsed->host == "qlmcard.localhost" && !parsed->port &&
         parsed->username.empty() && parsed->password.empty() && parsed->path == "/card.html" &&
         !parsed->query && !parsed->fragment && url.find('@') == std::string_view::npos &&
         url.substr(0, url.find("/card.html")).find(':', 5) == std::string_view::npos;
}

[[nodiscard]] PayResult<CardStart> card_start_body(PayState& state, const std::string& package_id,
                                                   const std::string& card_mode, CardFunding funding) {
  QLM_STORE_TRY(store_gate(state));
  // The caller's mode must equal the one held in the state; an unset mode counts as disabled.
  if (!state.card_mode || *state.card_mode != card_mode) return std::unexpected(card_error(kCardDisabled));
  if (!package_credits(package_id)) return std::unexpected(pay_error_message(pay_code::invalid_input));
  std::optional<PackagesView> packages;
  {
    // The list is copied under the lock, so the lock is not held during the fetch below or while
    // the items are read. A cached list without a card section is treated as missing and fetched
    // anew.
    std::lock_guard lock(state.package_cache.lock);
    if (state.package_cache.value && state.package_cache.value->card) packages = state.package_cache.value;
  }
  if (!packages) {
    auto fetched = packages_body(state);
    if (!fetched) return std::unexpected(std::move(fetched.error()));
    packages = std::move(*fetched);
  }
  if (!packages->card || packages->card->mode != card_mode) return std::unexpected(card_error(kCardDisabled));
  const CardPackageView* item = nullptr;
  // Package and funding together identify an item, since the same package can be listed once for
  // credit and once for debit. Its amount, fee and installment limit are what the created payment
  // is held to.
  for (const auto& i : packages->card->items)
    if (i.package_id == package_id && i.funding == funding) item = &i;
  if (!item) return std::unexpected(pay_error_message(pay_code::invalid_input));
  const std::string key = new_idempotency_key();
  auto created = create_card_payment(state.client, package_id, card_mode, funding, key);
  // A network error does not tell whether the service received the request. The single retry
  // therefore reuses the same idempotency key, so that the service can recognise a repeat; a new
  // key here could reserve a second payment. Other errors are returned without a retry.
  if (!created && created.error().code == pay_code::network)
    created = create_card_payment(state.client, package_id, card_mode, funding, key);
  if (!created) return std::unexpected(std::move(created.error()));
  auto payment = decode_payment(*created);
  if (!payment) return std::unexpected(std::move(payment.error()));
  // Nothing is shown for a payment other than the one asked for; it stays reserved at the service.
  if (payment->package_id != package_id || payment->method != "card" || payment->state != "created" ||
      payment->amount_cents != item->amount_cents || payment->fee_cents != item->fee_cents ||
      !created->card || created->card->card_mode != card_mode ||
      created->card->funding != funding_word(funding)) {
    return std::unexpected(bad_response());
  }
  return CardStart{std::move(*payment), item->max_installments};
}

[[nodiscard]] PayResult<void> open_card_window(fw::App& app, const std::string& public_key,
                                               const PaymentView& payment, CardFunding funding,
                                               std::uint32_t item_limit, const std::string& account_id,
                                               const std::string& payer_email) {
  auto sessions = app.states().get<CardSessions>();
  if (!sessions) return std::unexpected(card_error(kCardWindowFailed));
  // Asked again although card_start_task has checked it, because the service calls in between take
  // time.
  if (app.window(kCardLabel)) return std::unexpected(card_error(kCardBusy));
  auto main = app::main_window_handle(app);
  if (!main) return std::unexpected(card_error(kCardWindowFailed));
  const std::string nonce = fw::random_token_hex();
  const std::string locale = app::current_ui_locale();
  const auto text = card_page_texts(locale, payment, funding);
  // The stricter of the two limits counts: 12000 cents on credit allow 18, and an item limit of 12
  // brings that down to 12. A result of 0 stops the start before a session or window exists.
  const std::uint32_t limit = std::min(card_installment_limit(payment.amount_cents, funding), item_limit);
  if (limit == 0) return std::unexpected(card_error(kCardInvalid));

  const bool debit = funding == CardFunding::debit;
  nlohmann::ordered_json payload;
  payload["nonce"] = nonce;
  payload["publicKey"] = public_key;
  payload["mpLocale"] = mp_locale_of(locale);
  payload["amountCents"] = payment.amount_cents;
  payload["maxInstallments"] = limit;
  payload["payerEmail"] = payer_email;
  payload["funding"] = funding_word(funding);
  payload["brands"] = debit ? nlohmann::ordered_json::array({"debelo"})
                            : nlohmann::ordered_json::array({"master", "visa", "elo", "amex"});
  payload["cardTypes"] = nlohmann::ordered_json::array({debit ? "debit_card" : "credit_card"});
  payload["text"] = text;
  std::vector<std::string> origins{"http://qlmcard.localhost", "qlmcard://localhost"};
  // A backend that gives each window an origin of its own serves the page there.
  if (auto own = app.backend().prepare_window_origin(kCardLabel)) origins.push_back(*own);
  const std::string script = card_init_script(
      payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), origins);

  auto folder = card_profile_dir(app);
  if (!folder) return std::unexpected(card_error(kCardWindowFailed));
  CardSession session{nonce, payment.payment_id, account_id, payment.amount_cents, limit, funding, false};
  // The session has to be in place before the window is created, because the page can start
  // reporting with its nonce as soon as it loads.
  if (!sessions->install(std::move(session))) return std::unexpected(card_error(kCardWindowFailed));

  fw::WindowDecl decl;
  decl.label = std::string(kCardLabel);
  decl.url = std::string(kCardPageUrl);
  decl.title = text["title"].get<std::string>();
  decl.width = kCardWidth;
  decl.height = kCardHeight;
  decl.owner = std::string(app::kMainLabel);
  decl.data_folder = *folder;
  decl.background = kBackground;
  decl.init_script = script;
  decl.allow_navigation = [](std::string_view url) { return is_card_page_url(url); };
  decl.maximizable = false;
  // The lambda borrows decl by reference, which works because the result is awaited here. The
  // outer result tells whether the main thread ran the call, the inner one whether the window was
  // created.
  auto created = app::run_on_main(app, [&app, &decl] { return app.create_window(decl); });
  if (!created || !*created) {
    (void)sessions->take(nonce);
    // The event handler is not attached yet, so the session and the profile folder are cleared
    // here; the payment itself is cancelled by card_start_task.
    remove_card_profile_later(*folder);
    return std::unexpected(card_error(kCardWindowFailed));
  }
  (**created)->on_event([&app, folder = *folder, nonce](const fw::WindowEvent& event) {
    on_card_window_event(app, folder, nonce, event);
  });
  // The session's end of life is a delayed task of the application: it never runs once it is gone.
  app.runtime().spawn_after(card_timings().lifetime, app.link(),
                            [poster = app.main_poster(), sessions, nonce, app_ptr = &app] {
                              // By now the slot may be empty or hold a later purchase, so the main
                              // thread is bothered only if this nonce is still current.
                              // end_card_session looks at the nonce again, as the slot can change
                              // before the posted task runs.
                              if (sessions->is_current(nonce))
                                poster->post([app_ptr, nonce] { end_card_session(*app_ptr, nonce); });
                            });
  return {};
}

[[nodiscard]] PayResult<PaymentView> card_start_task(fw::App& app, const std::shared_ptr<PayState>& state,
                                                     const std::string& package_id, CardFunding funding,
                                                     const std::string& public_key, bool live) {
  auto sessions = app.states().get<CardSessions>();
  if (!sessions) return std::unexpected(card_error(kCardWindowFailed));
  // An open window short-circuits the test, so no reservation is made in that case.
  if (app.window(kCardLabel) || !sessions->reserve()) return std::unexpected(card_error(kCardBusy));
  // Ends the reservation on every return below, success included. It is created only after
  // reserve() succeeded, so a refused second start cannot release the reservation of the first.
  struct Release {
    CardSessions& sessions;
    ~Release() { sessions.release_reservation(); }
  } release{*sessions};
  auto& bridge = state->client.account_bridge();
  // Account and verified address are read before the payment is created, so a failure in either
  // leaves nothing to cancel.
  const auto account = bridge.account_id_of_session();
  if (!account) return std::unexpected(pay_error_message(pay_code::no_session));
  const auto email = bridge.verified_payer_email();
  if (!email) return std::unexpected(card_error(kCardEmailUnverified));
  auto started = card_start_body(*state, package_id, live ? "mp_live" : "mp_test", funding);
  if (!started) return std::unexpected(std::move(started.error()));
  // From here on a payment exists at the service. If the window does not open, it is cancelled at
  // once, and the caller gets the window's error whatever the cancel returned.
  if (auto opened = open_card_window(app, public_key, started->payment, funding,
                                     started->item_max_installments, *account, *email);
      !opened) {
    (void)cancel_charge_body(*state, started->payment.payment_id);
    return std::unexpected(std::move(opened.error()));
  }
  return std::move(started->payment);
}

void release_card_payment(std::shared_ptr<PayState> state, std::string payment_id) {
  // The thread owns its own copies of the shared pointer and the id, so PayState stays alive until
  // the cancel has finished.
  detached([state = std::move(state), payment_id = std::move(payment_id)] {
    (void)cancel_charge_body(*state, payment_id);
  });
}

void release_reserved_card_payment(fw::App& app, const CardSession& session) {
  // Once a token was sent the payment may be going through, so it is left to the service.
  if (session.token_sent) return;
  if (auto state = app.states().get<PayState>()) release_card_payment(std::move(state), session.payment_id);
}

void end_card_session(fw::App& app, const std::string& nonce) {
  if (auto sessions = app.states().get<CardSessions>()) {
    // With a stale nonce and another session in the slot, close is false and the newer window
    // stays open. The session is taken before the window closes, so the destroyed event that
    // follows does not release the payment again.
    auto [taken, close] = sessions->take_current(nonce);
    if (taken) release_reserved_card_payment(app, *taken);
    if (!close) return;
  }
  close_card_window(app);
}

void end_card_session_later(fw::App& app, const std::string& nonce) {
  app.runtime().spawn_after(card_timings().end_delay, app.link(),
                            [poster = app.main_poster(), app_ptr = &app, nonce] {
                              poster->post([app_ptr, nonce] { end_card_session(*app_ptr, nonce); });
                            });
}

void close_card_from_page(fw::App& app, const std::string& nonce) {
  auto sessions = app.states().get<CardSessions>();
  if (!sessions) return;
  // Yields nothing for an unknown nonce or once the token is sent; the window then stays open and
  // the page's request has no effect.
  auto taken = sessions->take_unsent(nonce);
  if (!taken) return;
  release_reserved_card_payment(app, *taken);
  close_card_window(app);
}

void close_card_window_if_settled(fw::App& app, const std::string& payment_id, const std::string& state) {
  // Any state other than these two counts as settled. The session is then looked up by payment id,
  // so an answer about some other payment leaves the current window alone.
  if (state == "created" || state == "processing") return;
  auto sessions = app.states().get<CardSessions>();
  if (!sessions) return;
  if (auto nonce = sessions->nonce_for_payment(payment_id)) end_card_session(app, *nonce);
}

void close_card_window_on_logout(fw::App& app) {
  std::optional<CardSession> held;
  // The slot is emptied before the window closes, so the destroyed handler finds no session and
  // the cancel below is the only one.
  if (auto sessions = app.states().get<CardSessions>()) held = sessions->forget();
  close_card_window(app);
  if (!held || held->token_sent) return;
  auto state = app.states().get<PayState>();
  if (!state) return;
  // The sign-out waits for the cancel at most 5 s; after that it goes on in the background.
  auto done = std::make_shared<std::promise<void>>();
  // Promise and future are used because the future of a promise does not block when destroyed,
  // unlike one from std::async. The promise is shared with the thread, which may still set it
  // after this function has returned.
  auto finished = done->get_future();
  detached([state, payment_id = held->payment_id, done] {
    (void)cancel_charge_body(*state, payment_id);
    // Set whether or not the cancel succeeded: the sign-out waits for the attempt, not for its
    // result.
    done->set_value();
  });
  (void)finished.wait_for(std::chrono::seconds(5));
}

}  // namespace qlm::pay
