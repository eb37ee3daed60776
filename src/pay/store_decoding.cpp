/*
 * Turns the store service's JSON replies into views and the views into JSON for the interface.
 * Each decoder reads a wire record, tests its ids, ranges and times, and answers `bad_response()`
 * at the first failure, so a caller gets a fully tested record or an error. State and reason texts
 * are treated more mildly: they are normalized or dropped and do not fail the reply. The two
 * membership entry points share `decode_membership`, so a list item and a single reply obey the
 * same rules.
 */
#include <algorithm>
#include <array>

#include "pay/pay_values.hpp"
#include "pay/store_views.hpp"
#include "pay/wire_reader.hpp"

namespace qlm::pay {
namespace {

// The states `normalize_state` is given for a conversion; a state the service adds has to be
// listed here to be known.
constexpr std::array<std::string_view, 4> kConversionStates = {"pending", "delivered", "cancelled",
                                                               "reversed"};
constexpr std::array<std::string_view, 4> kMembershipStates = {"scheduled", "active", "ended", "cancelled"};

// Both ends are included: with 1 to 9, the values 1 and 9 pass and 0 and 10 fail.
bool in_range(std::uint64_t v, std::uint64_t lo, std::uint64_t hi) { return v >= lo && v <= hi; }

template <class T>
nlohmann::ordered_json to_json(const T& value) {
  // A view that cannot be converted becomes JSON null, since that is what a default-built value
  // holds; the serializers below report no error.
  return app::to_json_value(value).value_or(nlohmann::ordered_json());
}

}  // namespace

// Text that is no slug becomes none, just like an absent one, so the caller cannot tell the two
// apart.
std::optional<std::string> valid_slug_or_none(const std::optional<std::string>& text) {
  if (text && is_slug_id(*text)) return text;
  return std::nullopt;
}

// Compares exactly, case included: "expired" is kept, "Expired" gives none.
std::optional<std::string> known_end_reason(std::string_view text) {
  if (text == "expired") return std::string("expired");
  if (text == "reversed") return std::string("reversed");
  return std::nullopt;
}

[[nodiscard]] PayResult<WalletLinkView> decode_usdt_wallet(std::string_view body) {
  auto w = read_wire<WireUsdtWallet>(body);
  // The network is tested here and then dropped, as the view has no field for it.
  if (!w || w->network != "tron" || !is_tron_address_shape(w->address) || !is_rfc3339_time(w->linked_at))
    return std::unexpected(bad_response());
  return WalletLinkView{std::move(w->address), std::move(w->linked_at)};
}

[[nodiscard]] PayResult<UsdtIntent> decode_usdt_intent(std::string_view body) {
  auto i = read_wire<UsdtIntent>(body);
  if (!i) return std::unexpected(bad_response());
  // The view built from this record carries no exchange rate, so any rate but 1 is refused. An
  // empty list of suggested amounts passes. The month's remainder may be 0 or the full cap but not
  // more: with a cap of 500, 0 and 500 pass and 501 fails. Addresses are tested for shape alone;
  // their checksums are tested when the deposit screen is built.
  const bool ok =
      i->network == "tron" && i->token == "USDT" && i->token_contract == usdt_token_contract &&
      is_tron_address_shape(i->receive_address) && is_tron_address_shape(i->from_address) &&
      is_usdt_amount(i->min_amount) && i->credits_per_usdt == 1 && i->suggested_amounts.size() <= 6 &&
      std::all_of(i->suggested_amounts.begin(), i->suggested_amounts.end(),
                  [](std::uint64_t v) { return in_range(v, 1, 1'000'000); }) &&
      in_range(i->monthly_cap_credits, 1, 1'000'000) && i->month_remaining_credits <= i->monthly_cap_credits;
  if (!ok) return std::unexpected(bad_response());
  return std::move(*i);
}

[[nodiscard]] PayResult<OffersView> decode_offers(std::string_view body, std::string_view game_id) {
  auto o = read_wire<WireOffers>(body);
  // A reply for another game is refused even when it is well formed. No offers at all is a valid
  // answer.
  if (!o || o->game_id != game_id || !is_slug_id(o->currency) || o->table_version == 0 ||
      o->offers.size() > 50)
    return std::unexpected(bad_response());
  // One bad offer refuses the whole list, so the player is not shown a silently shortened one.
  for (const auto& offer : o->offers) {
    if (!is_slug_id(offer.offer_id) || !in_range(offer.credits, 1, 1'000'000) ||
        !in_range(offer.quantity, 1, 1'000'000'000))
      return std::unexpected(bad_response());
  }
  return OffersView{std::move(*o)};
}

[[nodiscard]] PayResult<Quote> decode_quote(std::string_view body, std::string_view game_id,
                                            std::string_view offer_id) {
  auto q = read_wire<Quote>(body);
  // The game and the offer must both be the ones asked for; otherwise the player could confirm a
  // price that belongs to something else.
  if (!q || !is_uuid_form(q->quote_id) || q->game_id != game_id || q->offer_id != offer_id ||
      !in_range(q->credits, 1, 1'000'000) || q->table_version == 0 || !is_slug_id(q->currency) ||
      !in_range(q->quantity, 1, 1'000'000'000) || !is_rfc3339_time(q->expires_at))
    return std::unexpected(bad_response());
  return std::move(*q);
}

[[nodiscard]] PayResult<ConversionView> decode_conversion(std::string_view body) {
  auto c = read_wire<WireConversion>(body);
  // No game is passed in to compare with, so the id is tested for its form only. The delivery and
  // hold times go through the optional test, as a conversion need not have them yet.
  if (!c || !is_uuid_form(c->conversion_id) || !is_game_id_form(c->game_id) || !is_slug_id(c->offer_id) ||
      !in_range(c->credits, 1, 1'000'000) || !is_slug_id(c->currency) ||
      !in_range(c->quantity, 1, 1'000'000'000) || !is_rfc3339_time(c->created_at) ||
      !is_optional_rfc3339_time(c->delivered_at) || !is_optional_rfc3339_time(c->trade_hold_until))
    return std::unexpected(bad_response());
  // Done after the checks, so an unfamiliar state does not cost the player the whole record.
  c->state = normalize_state(c->state, kConversionStates);
  c->cancel_reason = valid_slug_or_none(c->cancel_reason);
  return ConversionView{std::move(*c)};
}

[[nodiscard]] PayResult<TiersView> decode_founder_tiers(std::string_view body, std::string_view game_id) {
  auto t = read_wire<WireTiers>(body);
  if (!t || t->game_id != game_id || t->tiers.size() > 9) return std::unexpected(bad_response());
  for (const auto& tier : t->tiers) {
    if (!is_slug_id(tier.tier_id) || !in_range(tier.rank, 1, 9) ||
        !in_range(tier.price_credits, 1, 1'000'000) || !in_range(tier.term_days, 1, 366))
      return std::unexpected(bad_response());
  }
  // The interface gets the tiers by rising rank whatever order the service used. The sort is
  // stable, so tiers of equal rank keep the service's order: ranks 2, 1a, 1b become 1a, 1b, 2.
  std::stable_sort(t->tiers.begin(), t->tiers.end(),
                   [](const auto& a, const auto& b) { return a.rank < b.rank; });
  return TiersView{std::move(*t)};
}

[[nodiscard]] PayResult<MembershipView> decode_membership(const WireMembership& m) {
  if (!is_uuid_form(m.membership_id) || !is_game_id_form(m.game_id) || !is_slug_id(m.tier_id) ||
      !in_range(m.rank, 1, 9) || !in_range(m.price_credits, 1, 1'000'000) || !is_rfc3339_time(m.starts_at) ||
      !is_rfc3339_time(m.ends_at) || !is_optional_rfc3339_time(m.ended_at))
    return std::unexpected(bad_response());
  // The record is const and is copied whole; the state and the end reason are then replaced in the
  // copy.
  MembershipView view{m};
  view.state = normalize_state(m.state, kMembershipStates);
  // An absent reason and an unknown one both end as none.
  view.end_reason = m.end_reason ? known_end_reason(*m.end_reason) : std::nullopt;
  return view;
}

[[nodiscard]] PayResult<std::vector<MembershipView>> decode_memberships(std::string_view body) {
  auto page = read_wire<WirePage<WireMembership>>(body);
  if (!page || page->items.size() > 100) return std::unexpected(bad_response());
  std::vector<MembershipView> views;
  for (const auto& m : page->items) {
    auto view = decode_membership(m);
    // One invalid membership fails the page; the views collected so far are discarded.
    if (!view) return std::unexpected(std::move(view.error()));
    views.push_back(std::move(*view));
  }
  return views;
}

[[nodiscard]] PayResult<MembershipView> decode_membership_reply(std::string_view body) {
  auto m = read_wire<WireMembership>(body);
  if (!m) return std::unexpected(bad_response());
  return decode_membership(*m);
}

nlohmann::ordered_json serialize_wallet_link(const WalletLinkView& view) { return to_json(view); }
nlohmann::ordered_json serialize_usdt_intent_view(const UsdtDepositView& view) { return to_json(view); }
nlohmann::ordered_json serialize_offers(const OffersView& view) { return to_json(view); }
nlohmann::ordered_json serialize_conversion(const ConversionView& view) { return to_json(view); }
nlohmann::ordered_json serialize_tiers(const TiersView& view) { return to_json(view); }
nlohmann::ordered_json serialize_membership_view(const MembershipView& view) { return to_json(view); }

}  // namespace qlm::pay
