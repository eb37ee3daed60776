/*
 * Defines what the interface sees of the wallet, the ledger and the packages, with the JSON keys
 * of each package view. Wallet and ledger views are the wire records under other keys, so a field
 * added to those records reaches the interface too. The package views are types of their own,
 * because decode_packages rearranges the service's single list into PIX and card offers. Their
 * forms at the end are what the serializers depend on.
 */
#pragma once
// The wallet, its ledger pages and the donation packages toward the interface.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pay/pay_error.hpp"
#include "pay/payment_views.hpp"
#include "pay/wire_records.hpp"

namespace qlm::pay {

// The service's records toward the interface: the same fields under camelCase keys.
using WalletView = app::CamelCase<WireWallet>;
using LedgerPageView = app::CamelCase<WirePage<WireLedgerEntry>>;

// One PIX offer. After decoding, the amount is 1 to 100,000 cents and already includes the fee,
// which is smaller than it.
struct PixPackageView {
  std::string package_id;
  std::uint64_t credits = 0;
  std::uint64_t amount_cents = 0;
  std::uint64_t fee_cents = 0;
};

// One card offer for one way of funding, so a package sold on both credit and debit appears twice.
struct CardPackageView {
  std::string package_id;
  CardFunding funding = CardFunding::credit;
  std::uint64_t credits = 0;
  std::uint64_t amount_cents = 0;
  std::uint64_t fee_cents = 0;
  // The number worked out by decode_packages, from 1 to 18, not the service's own limit; it is 1
  // for debit.
  std::uint32_t max_installments = 1;
};

// Built only when there is something to offer, so decoded `items` are never empty.
struct CardPackagesView {
  std::string mode;
  std::vector<CardPackageView> items;
};

// `items` holds the PIX offers alone and may be empty; the card offers sit apart under `card`,
// which is none when the card cannot be used.
struct PackagesView {
  std::vector<PixPackageView> items;
  std::uint64_t monthly_cap_credits = 0;
  std::uint64_t max_open_charges = 0;
  std::optional<CardPackagesView> card;
};

[[nodiscard]] PayResult<WalletView> decode_wallet(std::string_view body);
[[nodiscard]] PayResult<LedgerPageView> decode_ledger_page(std::string_view body);
// `card_mode`: the launcher's own card mode; the card offer is kept only when the service runs it.
[[nodiscard]] PayResult<PackagesView> decode_packages(std::string_view body,
                                                      const std::optional<std::string>& card_mode);

nlohmann::ordered_json serialize_wallet(const WalletView& view);
nlohmann::ordered_json serialize_ledger_page(const LedgerPageView& view);
nlohmann::ordered_json serialize_packages(const PackagesView& view);

}  // namespace qlm::pay

namespace qlm::app {
// The forms specialise a template of qlm::app and so must stand in that namespace. A form has to
// be declared before code that makes the compiler use it.
template <>
struct RecordForm<qlm::pay::PixPackageView> {
  using T = qlm::pay::PixPackageView;
  static constexpr std::string_view name = "PixPackageView";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple{field("packageId", &T::package_id), field("credits", &T::credits),
                 field("amountCents", &T::amount_cents), field("feeCents", &T::fee_cents)};
};
template <>
struct RecordForm<qlm::pay::CardPackageView> {
  using T = qlm::pay::CardPackageView;
  static constexpr std::string_view name = "CardPackageView";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple{field("packageId", &T::package_id), field("funding", &T::funding),
                 field("credits", &T::credits),      field("amountCents", &T::amount_cents),
                 field("feeCents", &T::fee_cents),   field("maxInstallments", &T::max_installments)};
};
template <>
struct RecordForm<qlm::pay::CardPackagesView> {
  using T = qlm::pay::CardPackagesView;
  static constexpr std::string_view name = "CardPackagesView";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("mode", &T::mode), field("items", &T::items)};
};
// The keys here are the interface's contract: renaming a member is harmless, renaming a key is
// not.
template <>
struct RecordForm<qlm::pay::PackagesView> {
  using T = qlm::pay::PackagesView;
  static constexpr std::string_view name = "PackagesView";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple{field("items", &T::items), field("monthlyCapCredits", &T::monthly_cap_credits),
                 field("maxOpenCharges", &T::max_open_charges), omitted("card", &T::card)};
};
}  // namespace qlm::app
