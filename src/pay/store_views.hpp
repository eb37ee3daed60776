/*
 * Declares what passes between the store service's replies and the interface: the decoders take a
 * reply body to a view, and the serializers take a view to JSON. The wallet link and the deposit
 * screen are structs of their own with record forms below, because their fields differ from the
 * service's records. The other four views wrap the wire record itself, so a field added there
 * needs no second declaration here.
 */
#pragma once
// The USDT wallet link and deposit screen, conversion offers and conversions, founder tiers and
// memberships toward the interface.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pay/pay_error.hpp"
#include "pay/wire_records.hpp"

namespace qlm::pay {

// The USDT token contract on the TRON network.
inline constexpr std::string_view usdt_token_contract = "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t";

// Holds no network, because `decode_usdt_wallet` accepts "tron" alone.
struct WalletLinkView {
  std::string address;
  // The service's RFC 3339 text, tested for form and passed on unparsed.
  std::string linked_at;
};

// `check_usdt_intent` gets it from `qr_view_of` for the very address shown beside it.
struct QrView {
  std::string path;
  std::uint64_t side = 0;
};

// Built by `check_usdt_intent` once the service's receiving address has matched the configured
// one.
struct UsdtDepositView {
  std::string receive_address;
  QrView qr;
  // The linked wallet's address; deposits from another sender are not credited.
  std::string from_address;
  // Stays text from the service to the interface, so no number conversion can round it.
  std::string min_amount;
  // At most six, each from 1 to 1,000,000; may be empty.
  std::vector<std::uint64_t> suggested_amounts;
  std::uint64_t monthly_cap_credits = 0;
  // From 0 up to and including the monthly cap.
  std::uint64_t month_remaining_credits = 0;
};

// The service's records toward the interface: the same fields under camelCase keys.
using OffersView = app::CamelCase<WireOffers>;
using ConversionView = app::CamelCase<WireConversion>;
using TiersView = app::CamelCase<WireTiers>;
using MembershipView = app::CamelCase<WireMembership>;

[[nodiscard]] PayResult<WalletLinkView> decode_usdt_wallet(std::string_view body);
// Returns the service's record and not a view; it becomes a `UsdtDepositView` only after the
// address checks.
[[nodiscard]] PayResult<UsdtIntent> decode_usdt_intent(std::string_view body);
[[nodiscard]] PayResult<OffersView> decode_offers(std::string_view body, std::string_view game_id);
[[nodiscard]] PayResult<Quote> decode_quote(std::string_view body, std::string_view game_id,
                                            std::string_view offer_id);
[[nodiscard]] PayResult<ConversionView> decode_conversion(std::string_view body);
[[nodiscard]] PayResult<TiersView> decode_founder_tiers(std::string_view body, std::string_view game_id);
// Takes a record that was already read, so that list items and single replies can share it.
[[nodiscard]] PayResult<MembershipView> decode_membership(const WireMembership& membership);
[[nodiscard]] PayResult<std::vector<MembershipView>> decode_memberships(std::string_view body);
[[nodiscard]] PayResult<MembershipView> decode_membership_reply(std::string_view body);

std::optional<std::string> valid_slug_or_none(const std::optional<std::string>& text);
std::optional<std::string> known_end_reason(std::string_view text);

nlohmann::ordered_json serialize_wallet_link(const WalletLinkView& view);
nlohmann::ordered_json serialize_usdt_intent_view(const UsdtDepositView& view);
nlohmann::ordered_json serialize_offers(const OffersView& view);
nlohmann::ordered_json serialize_conversion(const ConversionView& view);
nlohmann::ordered_json serialize_tiers(const TiersView& view);
nlohmann::ordered_json serialize_membership_view(const MembershipView& view);

}  // namespace qlm::pay

namespace qlm::app {
// Opens a record form with the alias, name and strictness the three forms share; `#Type` turns
// QrView into "QrView". The last line has no semicolon, so each use supplies it. The macro is
// undefined after the last form to keep it out of the files that include this header.
#define QLM_PAY_VIEW(Type)                        \
  using T = qlm::pay::Type;                       \
  static constexpr std::string_view name = #Type; \
  static constexpr bool strict = false

template <>
struct RecordForm<qlm::pay::WalletLinkView> {
  QLM_PAY_VIEW(WalletLinkView);
  static constexpr auto fields = std::tuple{field("address", &T::address), field("linkedAt", &T::linked_at)};
};
template <>
struct RecordForm<qlm::pay::QrView> {
  QLM_PAY_VIEW(QrView);
  static constexpr auto fields = std::tuple{field("path", &T::path), field("side", &T::side)};
};
template <>
struct RecordForm<qlm::pay::UsdtDepositView> {
  QLM_PAY_VIEW(UsdtDepositView);
  // These strings are the keys the interface reads: a member can be renamed freely, a key only
  // together with its readers. A new member needs an entry here to reach the JSON.
  static constexpr auto fields = std::tuple{field("receiveAddress", &T::receive_address),
                                            field("qr", &T::qr),
                                            field("fromAddress", &T::from_address),
                                            field("minAmount", &T::min_amount),
                                            field("suggestedAmounts", &T::suggested_amounts),
                                            field("monthlyCapCredits", &T::monthly_cap_credits),
                                            field("monthRemainingCredits", &T::month_remaining_credits)};
};
#undef QLM_PAY_VIEW
}  // namespace qlm::app
