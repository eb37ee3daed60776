#pragma once
// Card payments in the core's own card window: the start (a card payment reserved for one
// package, the window opened for it with a frozen payload and its own profile), and every way its
// session ends: the window closed, the page's close, the delayed end after a submission, the
// expiry, a settled status, sign-out. A reserved payment that never got a token is released.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "pay/card_sessions.hpp"
#include "pay/pay_state.hpp"

namespace qlm::pay {

inline constexpr std::string_view kCardLabel = "card";
inline constexpr std::string_view kCardPageUrl = "http://qlmcard.localhost/card.html";
inline constexpr int kCardWidth = 520;
inline constexpr int kCardHeight = 780;
// A submission's end waits this long so the page can show its outcome.
inline constexpr std::chrono::milliseconds kCardEndDelay{3500};
inline constexpr std::chrono::seconds kCardSessionLifetime{1800};

inline constexpr std::string_view kCardDisabled = "PAY_CARD_DISABLED";
inline constexpr std::string_view kCardBusy = "PAY_CARD_BUSY";
inline constexpr std::string_view kCardWindowFailed = "PAY_CARD_WINDOW_FAILED";
inline constexpr std::string_view kCardInvalid = "PAY_CARD_INVALID";
inline constexpr std::string_view kCardEmailUnverified = "PAY_CARD_EMAIL_UNVERIFIED";
inline constexpr std::string_view kCardNotAllowed = "PAY_CARD_NOT_ALLOWED";

// How long the card window's timers wait (tests shorten them).
struct CardTimings {
  std::chrono::milliseconds end_delay = kCardEndDelay;
  std::chrono::milliseconds lifetime = kCardSessionLifetime;
};
CardTimings& card_timings();

// "credit" or "debit"; none for any other word.
std::optional<CardFunding> card_funding_of(std::string_view word);
// "R$ " and the amount in the locale's digit grouping, with two decimals.
std::string format_card_money(std::string_view locale, std::uint64_t cents);
// The installment limit of an amount for the funding (0: none possible).
std::uint32_t card_installment_limit(std::uint64_t amount_cents, CardFunding funding);

// The page's 18 texts in the interface language.
nlohmann::ordered_json card_page_texts(std::string_view locale, const PaymentView& payment,
                                       CardFunding funding);
// The init script: the frozen payload in top-level documents of the card page's origins only.
std::string card_init_script(const std::string& payload_json, const std::vector<std::string>& origins);
// Only the card page itself, in either of its origin forms, without port, query or fragment.
bool is_card_page_url(std::string_view url);

struct CardStart {
  PaymentView payment;
  std::uint32_t item_max_installments = 0;
};
// Reserves the card payment of the package: checked against the package list and the mode.
[[nodiscard]] PayResult<CardStart> card_start_body(PayState& state, const std::string& package_id,
                                                   const std::string& card_mode, CardFunding funding);
// The whole start on the blocking pool: the slot reserved, the payment made, the window opened.
[[nodiscard]] PayResult<PaymentView> card_start_task(fw::App& app, const std::shared_ptr<PayState>& state,
                                                     const std::string& package_id, CardFunding funding,
                                                     const std::string& public_key, bool live);
[[nodiscard]] PayResult<void> open_card_window(fw::App& app, const std::string& public_key,
                                               const PaymentView& payment, CardFunding funding,
                                               std::uint32_t item_limit, const std::string& account_id,
                                               const std::string& payer_email);

// Cancels the payment on a detached thread, its answer dropped.
void release_card_payment(std::shared_ptr<PayState> state, std::string payment_id);
// Releases the session's payment unless a token was sent for it.
void release_reserved_card_payment(fw::App& app, const CardSession& session);
// Takes the current session of that nonce (releasing it) and closes the window when the slot
// held it or nothing at all.
void end_card_session(fw::App& app, const std::string& nonce);
// The same, `card_timings().end_delay` later, on the main thread.
void end_card_session_later(fw::App& app, const std::string& nonce);
// The page's close: only while no token was sent.
void close_card_from_page(fw::App& app, const std::string& nonce);
// A status or cancel answer that shows the payment settled closes its card window.
void close_card_window_if_settled(fw::App& app, const std::string& payment_id, const std::string& state);
// Sign-out: the slot emptied, the window closed, an unsent payment cancelled within 5 s.
void close_card_window_on_logout(fw::App& app);

}  // namespace qlm::pay
