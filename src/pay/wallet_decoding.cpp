/*
 * Turns the service's JSON replies into views for the interface and those views back into JSON.
 * read_wire settles shape and types first; the decoders then judge the values, and a value out of
 * bounds refuses the whole reply, not just its item. Packages take one more step: they are split
 * into PIX and card offers, and each list is sorted.
 */
#include <algorithm>
#include <array>

#include "pay/pay_values.hpp"
#include "pay/wallet_views.hpp"
#include "pay/wire_reader.hpp"

namespace qlm::pay {
namespace {

constexpr std::array<std::string_view, 6> kLedgerKinds = {
    "donation", "conversion", "conversion_cancelled", "founder", "founder_cancelled", "reversal"};

// A view that cannot be turned into JSON becomes a JSON null here, so the serializers have no
// error to report.
template <class T>
nlohmann::ordered_json to_json(const T& value) {
  return app::to_json_value(value).value_or(nlohmann::ordered_json());
}

}  // namespace

[[nodiscard]] PayResult<WalletView> decode_wallet(std::string_view body) {
  auto w = read_wire<WireWallet>(body);
  if (!w || w->balance_credits > 1'000'000'000 || !is_optional_rfc3339_time(w->updated_at))
    return std::unexpected(bad_response());
  return WalletView{std::move(*w)};
}

[[nodiscard]] PayResult<LedgerPageView> decode_ledger_page(std::string_view body) {
  auto page = read_wire<WirePage<WireLedgerEntry>>(body);
  if (!page || page->items.size() > 100) return std::unexpected(bad_response());
  for (auto& e : page->items) {
    // An entry must change the balance, so a delta of 0 is refused. The balance is read as a
    // signed number, which lets a negative one get this far and be refused here.
    const bool ok = is_uuid_form(e.entry_id) && e.seq != 0 && e.delta_credits != 0 &&
                    e.delta_credits >= -1'000'000 && e.delta_credits <= 1'000'000 &&
                    e.balance_after_credits >= 0 && is_rfc3339_time(e.created_at) &&
                    (!e.game_id || is_game_id_form(*e.game_id));
    if (!ok) return std::unexpected(bad_response());
    // An unlisted kind does not refuse the page; "other" is handed over as its replacement.
    e.kind = normalize_state(e.kind, kLedgerKinds, "other");
  }
  auto cursor = check_next_cursor(page->next_cursor);
  if (!cursor) return std::unexpected(std::move(cursor.error()));
  page->next_cursor = std::move(*cursor);
  return LedgerPageView{std::move(*page)};
}

[[nodiscard]] PayResult<PackagesView> decode_packages(std::string_view body,
                                                      const std::optional<std::string>& card_mode) {
  auto wire = read_wire<WirePackages>(body);
  const auto refuse = [] { return std::unexpected(bad_response()); };
  if (!wire || wire->items.size() > 18 || wire->monthly_cap_credits < 1 ||
      wire->monthly_cap_credits > 1'000'000 || wire->max_open_charges < 1 || wire->max_open_charges > 100)
    return refuse();
  PackagesView view;
  std::vector<CardPackageView> card_items;
  // (package id, funding or none for PIX) of every accepted item, for the duplicate checks.
  std::vector<std::pair<std::string, std::optional<CardFunding>>> seen;
  const auto seen_before = [&](const std::string& id, std::optional<CardFunding> funding) {
    return std::any_of(seen.begin(), seen.end(),
                       [&](const auto& s) { return s.first == id && s.second == funding; });
  };
  for (const auto& item : wire->items) {
    const auto credits = package_credits(item.package_id);
    // The id alone fixes the credits, so an item that names a different number is refused.
    if (!credits || item.credits != *credits) return refuse();
    if (item.amount_cents < 1 || item.amount_cents > 100'000) return refuse();
    // The fee is compared first because the amounts are unsigned and the subtraction would wrap.
    // What is left after the fee must cover 100 cents a credit: for 10 credits at 1100 cents, a
    // fee of 100 leaves 1000 and passes, a fee of 101 leaves 999 and is refused.
    if (item.fee_cents >= item.amount_cents || item.amount_cents - item.fee_cents < item.credits * 100)
      return refuse();
    if (item.method == "card") {
      std::optional<CardFunding> funding;
      if (item.card_funding == "credit")
        funding = CardFunding::credit;
      else if (item.card_funding == "debit")
        funding = CardFunding::debit;
      else
        return refuse();
      // No count means no limit below the general 18. A debit item may leave the count out, but
      // naming 2 or more refuses the reply.
      const std::uint32_t limit = item.max_installments.value_or(18);
      if (limit > 18 || (item.max_installments && limit >= 2 && funding == CardFunding::debit))
        return refuse();
      if (seen_before(item.package_id, funding)) return refuse();
      // Recorded before the item can be dropped below, so a second copy of a dropped item still
      // refuses the reply.
      seen.emplace_back(item.package_id, funding);
      // Each credit installment must be at least 500 cents: 1700 cents allow 3, 499 allow none,
      // and 9000 or more stop at 18. Debit is a single payment from 500 cents up. The item's own
      // limit can only lower the result.
      std::uint64_t allowed = funding == CardFunding::debit
                                  ? (item.amount_cents >= 500 ? 1 : 0)
                                  : std::min<std::uint64_t>(item.amount_cents / 500, 18);
      allowed = std::min<std::uint64_t>(allowed, limit);
      // An item too small for the card, or with a limit of 0, is left out without refusing the
      // reply.
      if (allowed == 0) continue;
      card_items.push_back(CardPackageView{item.package_id, *funding, item.credits, item.amount_cents,
                                           item.fee_cents, static_cast<std::uint32_t>(allowed)});
    } else if (item.method == "pix") {
      if (item.card_funding || item.max_installments.value_or(0) != 0)
        return refuse();  // a count of 0 is none
      if (seen_before(item.package_id, std::nullopt)) return refuse();
      seen.emplace_back(item.package_id, std::nullopt);
      view.items.push_back(PixPackageView{item.package_id, item.credits, item.amount_cents, item.fee_cents});
    } else {
      return refuse();
    }
  }
  std::stable_sort(view.items.begin(), view.items.end(),
                   [](const auto& a, const auto& b) { return a.credits < b.credits; });
  // Credit offers come before debit ones, and within each the smaller package comes first.
  std::stable_sort(card_items.begin(), card_items.end(), [](const auto& a, const auto& b) {
    if (a.funding != b.funding) return a.funding == CardFunding::credit;
    return a.credits < b.credits;
  });
  view.monthly_cap_credits = wire->monthly_cap_credits;
  view.max_open_charges = wire->max_open_charges;
  // The card offer needs all four conditions; when one fails, the view still carries the PIX
  // packages. A service that names no mode never equals the launcher's.
  if (card_mode && wire->card_enabled && wire->card_mode == *card_mode && !card_items.empty())
    view.card = CardPackagesView{*card_mode, std::move(card_items)};
  return view;
}

nlohmann::ordered_json serialize_wallet(const WalletView& view) { return to_json(view); }
nlohmann::ordered_json serialize_ledger_page(const LedgerPageView& view) { return to_json(view); }
nlohmann::ordered_json serialize_packages(const PackagesView& view) { return to_json(view); }

}  // namespace qlm::pay
