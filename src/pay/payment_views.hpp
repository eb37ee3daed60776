/*
 * Declares the checked payment types, the functions that make them from a reply, and the tables
 * that say how they are written as JSON. A decoder returns its result or an error; pages hold
 * PaymentViews, and the deposit list is a reduced copy of one page. The RecordForm specialisations
 * tie members to their keys, so a new member needs an entry there as well.
 */
#pragma once
// Payments toward the interface: one payment, a page of payments, the USDT deposits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/record_codec.hpp"
#include "pay/pay_error.hpp"
#include "pay/wire_records.hpp"

namespace qlm::pay {

// The spellings in EnumForm below follow the order of these enumerators.
enum class CardFunding { credit, debit };

// The service's facts of the payment (state normalised), then what the interface shows of its
// method; written in camelCase.
struct PaymentView : WirePaymentFacts {
  std::optional<std::string> expires_at;
  std::optional<std::string> paid_at;
  // This and the hash are set for each "usdt_trc20" payment that decode_payment accepts, and stay
  // empty for card and pix.
  std::optional<std::string> usdt_amount;
  std::optional<std::string> usdt_tx_hash;
  // This and the funding come from the card details, so both stay empty for a card payment that
  // arrived without them.
  std::optional<std::uint32_t> installments;
  std::optional<CardFunding> card_funding;
};

// A page of payments: the service's page with camelCase keys.
using PaymentsPageView = app::CamelCase<WirePage<PaymentView>>;

// Filled by position in decode_usdt_deposits, so the order of the members matters.
struct UsdtDepositEntry {
  std::string payment_id;
  std::string state;
  std::uint64_t credits = 0;
  std::string created_at;
  std::optional<std::string> amount;
  std::optional<std::string> tx_hash;
};

bool is_valid_card_ref(const WireCardRef& card) noexcept;
bool is_valid_usdt_ref(std::uint64_t credits, const WireUsdtRef& usdt) noexcept;

[[nodiscard]] PayResult<PaymentView> decode_payment(const WirePayment& payment);
[[nodiscard]] PayResult<WirePayment> decode_payment_wire(std::string_view body);
[[nodiscard]] PayResult<std::vector<PaymentView>> convert_pay_records(
    const std::vector<WirePayment>& payments);
[[nodiscard]] PayResult<PaymentsPageView> decode_payments_page(std::string_view body);
[[nodiscard]] PayResult<std::vector<UsdtDepositEntry>> decode_usdt_deposits(std::string_view body);

nlohmann::ordered_json serialize_payment_view(const PaymentView& view);
nlohmann::ordered_json serialize_payments_page(const PaymentsPageView& page);
nlohmann::ordered_json serialize_usdt_deposit(const std::vector<UsdtDepositEntry>& deposits);

}  // namespace qlm::pay

template <>
struct qlm::app::EnumForm<qlm::pay::CardFunding> {
  static constexpr std::array<std::string_view, 2> spellings{"credit", "debit"};
};
template <>
struct qlm::app::RecordForm<qlm::pay::PaymentView> {
  using T = qlm::pay::PaymentView;
  static constexpr std::string_view name = "PaymentView";
  static constexpr bool strict = false;
  static constexpr KeyCase keys = KeyCase::camel;
  // The facts' fields come first, then the view's own; tuple_cat keeps that order.
  static constexpr auto fields = std::tuple_cat(
      RecordForm<qlm::pay::WirePaymentFacts>::fields,
      std::tuple{omitted("expires_at", &T::expires_at), omitted("paid_at", &T::paid_at),
                 omitted("usdt_amount", &T::usdt_amount), omitted("usdt_tx_hash", &T::usdt_tx_hash),
                 omitted("installments", &T::installments), omitted("card_funding", &T::card_funding)});
};
template <>
struct qlm::app::RecordForm<qlm::pay::UsdtDepositEntry> {
  using T = qlm::pay::UsdtDepositEntry;
  static constexpr std::string_view name = "UsdtDepositEntry";
  static constexpr bool strict = false;
  // The keys are already spelled in camelCase here, so no key case is set.
  static constexpr auto fields = std::tuple{
      field("paymentId", &T::payment_id), field("state", &T::state),   field("credits", &T::credits),
      field("createdAt", &T::created_at), field("amount", &T::amount), field("txHash", &T::tx_hash)};
};
