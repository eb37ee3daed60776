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

struct WalletLinkView {
  std::string address;
  std::string linked_at;
};

struct QrView {
  std::string path;
  std::uint64_t side = 0;
};

struct UsdtDepositView {
  std::string receive_address;
  QrView qr;
  std::string from_address;
  std::string min_amount;
  std::vector<std::uint64_t> suggested_amounts;
  std::uint64_t monthly_cap_credits = 0;
  std::uint64_t month_remaining_credits = 0;
};

struct OfferView {
  std::string offer_id;
  std::uint64_t credits = 0;
  std::uint64_t quantity = 0;
};

struct OffersView {
  std::string game_id;
  std::string currency;
  std::uint64_t table_version = 0;
  std::vector<OfferView> offers;
};

struct ConversionView {
  std::string conversion_id;
  std::string game_id;
  std::string offer_id;
  std::uint64_t credits = 0;
  std::string currency;
  std::uint64_t quantity = 0;
  std::string state;
  std::string created_at;
  std::optional<std::string> delivered_at;
  std::optional<std::string> cancel_reason;
  std::optional<std::string> trade_hold_until;
};

struct TierView {
  std::string tier_id;
  std::uint64_t rank = 0;
  std::uint64_t price_credits = 0;
  std::uint64_t term_days = 0;
};

struct TiersView {
  std::string game_id;
  bool activation_open = false;
  std::vector<TierView> tiers;
};

struct MembershipView {
  std::string membership_id;
  std::string game_id;
  std::string tier_id;
  std::uint64_t rank = 0;
  std::uint64_t price_credits = 0;
  std::string state;
  std::string starts_at;
  std::string ends_at;
  std::optional<std::string> ended_at;
  std::optional<std::string> end_reason;
};

PayResult<WalletLinkView> decode_usdt_wallet(std::string_view body);
PayResult<UsdtIntent> decode_usdt_intent(std::string_view body);
PayResult<OffersView> decode_offers(std::string_view body, std::string_view game_id);
PayResult<Quote> decode_quote(std::string_view body, std::string_view game_id, std::string_view offer_id);
PayResult<ConversionView> decode_conversion(std::string_view body);
PayResult<TiersView> decode_founder_tiers(std::string_view body, std::string_view game_id);
PayResult<MembershipView> decode_membership(const WireMembership& membership);
PayResult<std::vector<MembershipView>> decode_memberships(std::string_view body);
PayResult<MembershipView> decode_membership_reply(std::string_view body);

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
  static constexpr auto fields = std::tuple{field("receiveAddress", &T::receive_address),
                                            field("qr", &T::qr),
                                            field("fromAddress", &T::from_address),
                                            field("minAmount", &T::min_amount),
                                            field("suggestedAmounts", &T::suggested_amounts),
                                            field("monthlyCapCredits", &T::monthly_cap_credits),
                                            field("monthRemainingCredits", &T::month_remaining_credits)};
};
template <>
struct RecordForm<qlm::pay::OfferView> {
  QLM_PAY_VIEW(OfferView);
  static constexpr auto fields = std::tuple{field("offerId", &T::offer_id), field("credits", &T::credits),
                                            field("quantity", &T::quantity)};
};
template <>
struct RecordForm<qlm::pay::OffersView> {
  QLM_PAY_VIEW(OffersView);
  static constexpr auto fields =
      std::tuple{field("gameId", &T::game_id), field("currency", &T::currency),
                 field("tableVersion", &T::table_version), field("offers", &T::offers)};
};
template <>
struct RecordForm<qlm::pay::ConversionView> {
  QLM_PAY_VIEW(ConversionView);
  static constexpr auto fields = std::tuple{field("conversionId", &T::conversion_id),
                                            field("gameId", &T::game_id),
                                            field("offerId", &T::offer_id),
                                            field("credits", &T::credits),
                                            field("currency", &T::currency),
                                            field("quantity", &T::quantity),
                                            field("state", &T::state),
                                            field("createdAt", &T::created_at),
                                            omitted("deliveredAt", &T::delivered_at),
                                            omitted("cancelReason", &T::cancel_reason),
                                            omitted("tradeHoldUntil", &T::trade_hold_until)};
};
template <>
struct RecordForm<qlm::pay::TierView> {
  QLM_PAY_VIEW(TierView);
  static constexpr auto fields =
      std::tuple{field("tierId", &T::tier_id), field("rank", &T::rank),
                 field("priceCredits", &T::price_credits), field("termDays", &T::term_days)};
};
template <>
struct RecordForm<qlm::pay::TiersView> {
  QLM_PAY_VIEW(TiersView);
  static constexpr auto fields = std::tuple{
      field("gameId", &T::game_id), field("activationOpen", &T::activation_open), field("tiers", &T::tiers)};
};
template <>
struct RecordForm<qlm::pay::MembershipView> {
  QLM_PAY_VIEW(MembershipView);
  static constexpr auto fields = std::tuple{field("membershipId", &T::membership_id),
                                            field("gameId", &T::game_id),
                                            field("tierId", &T::tier_id),
                                            field("rank", &T::rank),
                                            field("priceCredits", &T::price_credits),
                                            field("state", &T::state),
                                            field("startsAt", &T::starts_at),
                                            field("endsAt", &T::ends_at),
                                            omitted("endedAt", &T::ended_at),
                                            omitted("endReason", &T::end_reason)};
};
#undef QLM_PAY_VIEW
}  // namespace qlm::app
