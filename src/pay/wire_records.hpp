/*
 * Describes the payment service's JSON: plain structs first, then for each a form that ties its
 * keys to its members. read_wire fills a record through its form, and a decoder such as
 * decode_packages then judges the values, so a filled record is not yet a checked one. Times,
 * states and token amounts stay text for that reason. The order inside a form matters as much as
 * its keys, because the array form of a record has positions only. A new member needs an entry in
 * its form to be read at all.
 */
#pragma once
// The payment service's records as the client reads them: shape and types only; the decoders
// judge the values. Keys keep the service's snake_case; a record may also arrive as a JSON array
// of its values in field order (trailing optional values left off).
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/record_codec.hpp"

namespace qlm::pay {

// The card part of a payment. Funding is plain text here, so an unknown word still reads and is
// left for the decoder to judge.
struct WireCardRef {
  std::string card_mode;
  std::string funding;
  std::optional<std::uint32_t> installments;
  std::optional<std::string> challenge_url;
};

struct WireUsdtRef {
  std::string network;
  std::string tx_hash;
  std::string from_address;
  // Text, not a number, so reading it cannot round the token amount.
  std::string amount;
};

// What the service tells of every payment, whatever its method; its view toward the interface
// (`PaymentView`) starts with the same fields.
struct WirePaymentFacts {
  std::string payment_id;
  std::string state;
  std::string package_id;
  std::uint64_t credits = 0;
  std::string method;
  // Whole cents. Being unsigned, the amount and the fee cannot hold a negative value, but
  // subtracting a larger fee would wrap, so compare them first.
  std::uint64_t amount_cents = 0;
  std::uint64_t fee_cents = 0;
  std::string created_at;
};

// Adds to the shared facts what depends on the payment's method or progress. All of it is
// optional, so the reader does not tie `method` to the part that should come with it.
struct WirePayment : WirePaymentFacts {
  std::optional<std::string> pix_copia_cola;
  std::optional<std::string> expires_at;
  std::optional<std::string> paid_at;
  std::optional<WireUsdtRef> usdt;
  std::optional<WireCardRef> card;
};

// One page of a longer list. The template sets no bound on the items; decode_ledger_page, for one,
// refuses more than 100.
template <class Item>
struct WirePage {
  std::vector<Item> items;
  std::optional<std::string> next_cursor;
};

// Also the base of WalletView, so its members go on to the interface. decode_wallet bounds the
// balance at 1,000,000,000 and checks the form of `updated_at`; `hold` and `ledger_seq` pass as
// they are.
struct WireWallet {
  std::uint64_t balance_credits = 0;
  bool hold = false;
  std::uint64_t ledger_seq = 0;
  std::optional<std::string> updated_at;
};

struct WireLedgerEntry {
  std::string entry_id;
  std::uint64_t seq = 0;
  std::string kind;
  // Signed, since an entry may take credits away; decode_ledger_page accepts up to 1,000,000
  // either way, but not 0.
  std::int64_t delta_credits = 0;
  std::int64_t balance_after_credits = 0;
  std::string created_at;
  std::optional<std::string> game_id;
};

// One priced way to buy a package. The same id may come up to three times: for PIX, for credit and
// for debit.
struct WirePackage {
  std::string package_id;
  std::uint64_t credits = 0;
  std::string method;
  std::uint64_t amount_cents = 0;
  std::uint64_t fee_cents = 0;
  // Required for a card item and refused on a PIX one, a rule decode_packages keeps because the
  // type cannot.
  std::optional<std::string> card_funding;
  // None and 0 differ for a card item: none leaves the general limit of 18, while 0 drops the
  // offer. For PIX both mean no installments.
  std::optional<std::uint32_t> max_installments;
};

// The two limits start at 0, which decode_packages refuses, so a zero never passes as a real
// limit.
struct WirePackages {
  std::vector<WirePackage> items;
  bool card_enabled = false;
  std::uint64_t monthly_cap_credits = 0;
  std::uint64_t max_open_charges = 0;
  // Compared with the launcher's own mode; `card_enabled` alone does not bring up the card offer.
  std::optional<std::string> card_mode;
};

struct WireUsdtWallet {
  std::string address;
  std::string network;
  std::string linked_at;
};

// The service's terms for a deposit, before check_usdt_intent has held them against the launcher's
// own deposit address. `receive_address` is therefore only what the service claims.
struct UsdtIntent {
  std::string network;
  std::string token;
  std::string token_contract;
  std::string receive_address;
  std::string from_address;
  // Text like the other token amounts, while the suggested amounts are whole numbers.
  std::string min_amount;
  std::uint64_t credits_per_usdt = 0;
  std::vector<std::uint64_t> suggested_amounts;
  std::uint64_t monthly_cap_credits = 0;
  std::uint64_t month_remaining_credits = 0;
};

struct WireOffer {
  std::string offer_id;
  std::uint64_t credits = 0;
  std::uint64_t quantity = 0;
};

// The game and currency are given once for the whole list; a single WireOffer does not name them.
struct WireOffers {
  std::string game_id;
  std::string currency;
  std::uint64_t table_version = 0;
  std::vector<WireOffer> offers;
};

// Stands on its own: unlike WireOffer, it repeats the game and currency beside the price.
// `expires_at` is only text here, so nothing in the record enforces the expiry.
struct Quote {
  std::string quote_id;
  std::string game_id;
  std::string offer_id;
  std::uint64_t table_version = 0;
  std::uint64_t credits = 0;
  std::string currency;
  std::uint64_t quantity = 0;
  std::string expires_at;
};

// The last three members tell of later steps and may be none, so code that reads them must check
// first.
struct WireConversion {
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

struct WireTier {
  std::string tier_id;
  std::uint64_t rank = 0;
  std::uint64_t price_credits = 0;
  std::uint64_t term_days = 0;
};

struct WireTiers {
  std::string game_id;
  // Starts as false, so a record nobody filled counts as closed.
  bool activation_open = false;
  std::vector<WireTier> tiers;
};

// `ends_at` is required and `ended_at` optional, so the two are not interchangeable.
struct WireMembership {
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

// What of a failed payment-service answer is the service's own, beside its code: its details (an
// object when present). A code of the wrong type makes the body unreadable.
struct PayFailureMembers {
  static constexpr app::Presence code_reads = app::Presence::or_null;
  // Holds whatever JSON value came; read_pay_error_body is what refuses one that is not an object.
  std::optional<nlohmann::ordered_json> details;
};

}  // namespace qlm::pay

namespace qlm::app {

// Must come first in a form, because the field lists use its T. The last line has no semicolon, so
// each use supplies it. With `strict` false, keys the form does not list are passed over.
#define QLM_PAY_RECORD(Type, Name)               \
  static constexpr std::string_view name = Name; \
  static constexpr bool strict = false;          \
  using T = qlm::pay::Type

// In this and the later forms, `omitted` marks the optional members. They stand last, which is
// what lets an array leave them off.
template <>
struct RecordForm<qlm::pay::WireCardRef> {
  QLM_PAY_RECORD(WireCardRef, "WireCardRef");
  static constexpr auto fields =
      std::tuple{field("card_mode", &T::card_mode), field("funding", &T::funding),
                 omitted("installments", &T::installments), omitted("challenge_url", &T::challenge_url)};
};
template <>
struct RecordForm<qlm::pay::WireUsdtRef> {
  QLM_PAY_RECORD(WireUsdtRef, "WireUsdtRef");
  static constexpr auto fields =
      std::tuple{field("network", &T::network), field("tx_hash", &T::tx_hash),
                 field("from_address", &T::from_address), field("amount", &T::amount)};
};
// Must stay above WirePayment's form, which takes over this list.
template <>
struct RecordForm<qlm::pay::WirePaymentFacts> {
  QLM_PAY_RECORD(WirePaymentFacts, "WirePaymentFacts");
  static constexpr auto fields =
      std::tuple{field("payment_id", &T::payment_id), field("state", &T::state),
                 field("package_id", &T::package_id), field("credits", &T::credits),
                 field("method", &T::method),         field("amount_cents", &T::amount_cents),
                 field("fee_cents", &T::fee_cents),   field("created_at", &T::created_at)};
};
template <>
struct RecordForm<qlm::pay::WirePayment> {
  QLM_PAY_RECORD(WirePayment, "WirePayment");
  // The eight shared facts come first, so in an array `pix_copia_cola` is the ninth value and
  // `usdt` the twelfth. A new shared fact would move all five. Pointers to members of the base
  // work on the derived record too.
  static constexpr auto fields = std::tuple_cat(
      RecordForm<qlm::pay::WirePaymentFacts>::fields,
      std::tuple{omitted("pix_copia_cola", &T::pix_copia_cola), omitted("expires_at", &T::expires_at),
                 omitted("paid_at", &T::paid_at), omitted("usdt", &T::usdt), omitted("card", &T::card)});
};
// One form for all pages; the item type needs a form of its own. The name is the same whatever the
// items are.
template <class Item>
struct RecordForm<qlm::pay::WirePage<Item>> {
  static constexpr std::string_view name = "WirePage";
  static constexpr bool strict = false;
  using T = qlm::pay::WirePage<Item>;
  static constexpr auto fields =
      std::tuple{field("items", &T::items), omitted("next_cursor", &T::next_cursor)};
};
template <>
struct RecordForm<qlm::pay::WireWallet> {
  QLM_PAY_RECORD(WireWallet, "WireWallet");
  static constexpr auto fields =
      std::tuple{field("balance_credits", &T::balance_credits), field("hold", &T::hold),
                 field("ledger_seq", &T::ledger_seq), omitted("updated_at", &T::updated_at)};
};
template <>
struct RecordForm<qlm::pay::WireLedgerEntry> {
  QLM_PAY_RECORD(WireLedgerEntry, "WireLedgerEntry");
  static constexpr auto fields = std::tuple{field("entry_id", &T::entry_id),
                                            field("seq", &T::seq),
                                            field("kind", &T::kind),
                                            field("delta_credits", &T::delta_credits),
                                            field("balance_after_credits", &T::balance_after_credits),
                                            field("created_at", &T::created_at),
                                            omitted("game_id", &T::game_id)};
};
// As an array, a PIX item can stop after `fee_cents`, the fifth value, while a card item goes on
// with its funding and perhaps a count.
template <>
struct RecordForm<qlm::pay::WirePackage> {
  QLM_PAY_RECORD(WirePackage, "WirePackage");
  static constexpr auto fields = std::tuple{field("package_id", &T::package_id),
                                            field("credits", &T::credits),
                                            field("method", &T::method),
                                            field("amount_cents", &T::amount_cents),
                                            field("fee_cents", &T::fee_cents),
                                            omitted("card_funding", &T::card_funding),
                                            omitted("max_installments", &T::max_installments)};
};
template <>
struct RecordForm<qlm::pay::WirePackages> {
  QLM_PAY_RECORD(WirePackages, "WirePackages");
  static constexpr auto fields =
      std::tuple{field("items", &T::items), field("card_enabled", &T::card_enabled),
                 field("monthly_cap_credits", &T::monthly_cap_credits),
                 field("max_open_charges", &T::max_open_charges), omitted("card_mode", &T::card_mode)};
};
template <>
struct RecordForm<qlm::pay::WireUsdtWallet> {
  QLM_PAY_RECORD(WireUsdtWallet, "WireUsdtWallet");
  static constexpr auto fields = std::tuple{field("address", &T::address), field("network", &T::network),
                                            field("linked_at", &T::linked_at)};
};
// Nothing is optional here, so an array needs all ten values in this order.
template <>
struct RecordForm<qlm::pay::UsdtIntent> {
  QLM_PAY_RECORD(UsdtIntent, "UsdtIntent");
  static constexpr auto fields = std::tuple{field("network", &T::network),
                                            field("token", &T::token),
                                            field("token_contract", &T::token_contract),
                                            field("receive_address", &T::receive_address),
                                            field("from_address", &T::from_address),
                                            field("min_amount", &T::min_amount),
                                            field("credits_per_usdt", &T::credits_per_usdt),
                                            field("suggested_amounts", &T::suggested_amounts),
                                            field("monthly_cap_credits", &T::monthly_cap_credits),
                                            field("month_remaining_credits", &T::month_remaining_credits)};
};
template <>
struct RecordForm<qlm::pay::WireOffer> {
  QLM_PAY_RECORD(WireOffer, "WireOffer");
  static constexpr auto fields = std::tuple{field("offer_id", &T::offer_id), field("credits", &T::credits),
                                            field("quantity", &T::quantity)};
};
template <>
struct RecordForm<qlm::pay::WireOffers> {
  QLM_PAY_RECORD(WireOffers, "WireOffers");
  static constexpr auto fields =
      std::tuple{field("game_id", &T::game_id), field("currency", &T::currency),
                 field("table_version", &T::table_version), field("offers", &T::offers)};
};
template <>
struct RecordForm<qlm::pay::Quote> {
  QLM_PAY_RECORD(Quote, "Quote");
  static constexpr auto fields =
      std::tuple{field("quote_id", &T::quote_id), field("game_id", &T::game_id),
                 field("offer_id", &T::offer_id), field("table_version", &T::table_version),
                 field("credits", &T::credits),   field("currency", &T::currency),
                 field("quantity", &T::quantity), field("expires_at", &T::expires_at)};
};
// The first eight values are required; `delivered_at` is the ninth. To name only `cancel_reason`,
// an array must still fill the ninth place.
template <>
struct RecordForm<qlm::pay::WireConversion> {
  QLM_PAY_RECORD(WireConversion, "WireConversion");
  static constexpr auto fields = std::tuple{field("conversion_id", &T::conversion_id),
                                            field("game_id", &T::game_id),
                                            field("offer_id", &T::offer_id),
                                            field("credits", &T::credits),
                                            field("currency", &T::currency),
                                            field("quantity", &T::quantity),
                                            field("state", &T::state),
                                            field("created_at", &T::created_at),
                                            omitted("delivered_at", &T::delivered_at),
                                            omitted("cancel_reason", &T::cancel_reason),
                                            omitted("trade_hold_until", &T::trade_hold_until)};
};
template <>
struct RecordForm<qlm::pay::WireTier> {
  QLM_PAY_RECORD(WireTier, "WireTier");
  static constexpr auto fields =
      std::tuple{field("tier_id", &T::tier_id), field("rank", &T::rank),
                 field("price_credits", &T::price_credits), field("term_days", &T::term_days)};
};
// `activation_open` is the one member declared `defaulted`, with the struct's false behind it. It
// stands between two required values, so an array cannot leave it off.
template <>
struct RecordForm<qlm::pay::WireTiers> {
  QLM_PAY_RECORD(WireTiers, "WireTiers");
  static constexpr auto fields =
      std::tuple{field("game_id", &T::game_id), defaulted("activation_open", &T::activation_open),
                 field("tiers", &T::tiers)};
};
// Two optional values close the list, so an array has eight to ten values.
template <>
struct RecordForm<qlm::pay::WireMembership> {
  QLM_PAY_RECORD(WireMembership, "WireMembership");
  static constexpr auto fields = std::tuple{field("membership_id", &T::membership_id),
                                            field("game_id", &T::game_id),
                                            field("tier_id", &T::tier_id),
                                            field("rank", &T::rank),
                                            field("price_credits", &T::price_credits),
                                            field("state", &T::state),
                                            field("starts_at", &T::starts_at),
                                            field("ends_at", &T::ends_at),
                                            omitted("ended_at", &T::ended_at),
                                            omitted("end_reason", &T::end_reason)};
};
template <>
struct RecordForm<qlm::pay::PayFailureMembers> {
  QLM_PAY_RECORD(PayFailureMembers, "Wire");
  // The array form [code] or [code, details]: `code` may be null there but not left off.
  static constexpr ArrayForm arrays = ArrayForm::trailing_optional;
  static constexpr auto fields = std::tuple{omitted("details", &T::details)};
};

#undef QLM_PAY_RECORD

}  // namespace qlm::app
