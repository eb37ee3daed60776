#pragma once
// The card page's two commands: its events (opened, the form's start failures, close) and the
// card token it hands over, checked against the one card session before it reaches the service.
#include <cstdint>
#include <optional>
#include <string>

#include "framework/app.hpp"
#include "pay/card_sessions.hpp"
#include "pay/pay_endpoints.hpp"
#include "pay/pay_state.hpp"

namespace qlm::pay {

enum class CardPageEvent { opened, sdk_failed, brick_failed, start_timeout, close };

struct CardPageReport {
  std::string nonce;
  CardPageEvent event = CardPageEvent::opened;
};

// What the page submits (the record of the command; the card form's own fields).
struct CardSubmitArgs {
  std::string nonce;
  std::string token;
  std::string payment_method_id;
  std::string issuer_id;
  std::uint32_t installments = 0;
  ~CardSubmitArgs();  // the card token is wiped
};

struct CardSubmitResult {
  std::string outcome;  // processing, paid, failed, challenge, unknown
  std::optional<std::string> challenge_url;
};

// The accepted submission (token lower-cased) or PAY_CARD_INVALID.
[[nodiscard]] PayResult<CardSubmit> check_card_submission(const CardSubmitArgs& submit,
                                                          std::uint64_t amount_cents, CardFunding funding,
                                                          std::uint32_t max_installments);
// The challenge address on the provider's site, as the parser writes it; none for any other.
std::optional<std::string> check_challenge_url(std::string_view url);

struct SubmittedCard {
  PaymentView payment;
  std::optional<std::string> challenge_url;
};
[[nodiscard]] PayResult<SubmittedCard> submit_card_token_body(PayState& state, const CardSession& session,
                                                              const CardSubmit& submit);

// The body of `card_page_event`; null on success.
[[nodiscard]] PayResult<void> card_page_event_body(fw::App& app, std::string_view window_label,
                                                   CardSessions& sessions, const CardPageReport& report);
// The body of `card_token_submit`, on the blocking pool for the service's part.
[[nodiscard]] PayResult<CardSubmitResult> card_token_submit_body(fw::App& app, std::string_view window_label,
                                                                 CardSessions& sessions,
                                                                 const std::shared_ptr<PayState>& state,
                                                                 const CardSubmitArgs& submit);

[[nodiscard]] std::expected<nlohmann::ordered_json, app::RecordError> serialize_card_submit_result(
    const CardSubmitResult& result);

}  // namespace qlm::pay

template <>
struct qlm::app::EnumForm<qlm::pay::CardPageEvent> {
  static constexpr std::array<std::string_view, 5> spellings{"opened", "sdk_failed", "brick_failed",
                                                             "start_timeout", "close"};
};
template <>
struct qlm::app::RecordForm<qlm::pay::CardPageReport> {
  using T = qlm::pay::CardPageReport;
  static constexpr std::string_view name = "CardPageReport";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{field("nonce", &T::nonce), field("event", &T::event)};
};
template <>
struct qlm::app::RecordForm<qlm::pay::CardSubmitArgs> {
  using T = qlm::pay::CardSubmitArgs;
  static constexpr std::string_view name = "CardSubmit";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{
      field("nonce", &T::nonce), field("token", &T::token), field("paymentMethodId", &T::payment_method_id),
      field("issuerId", &T::issuer_id), field("installments", &T::installments)};
};
template <>
struct qlm::app::RecordForm<qlm::pay::CardSubmitResult> {
  using T = qlm::pay::CardSubmitResult;
  static constexpr std::string_view name = "CardSubmitResult";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple{field("outcome", &T::outcome), omitted("challengeUrl", &T::challenge_url)};
};
