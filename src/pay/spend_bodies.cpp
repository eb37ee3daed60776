/*
 * Runs the store's listing, status and spend commands. Each command passes the store gate and
 * checks its ids first; the two spends then take the shared spend lock, note the signed-in
 * account, fetch the terms, ask the player, and send the spending request last. That order
 * matters: the prompt is built from the fetched terms, the session is compared with the noted
 * account, and the finished result is compared with those same terms.
 */
#include "pay/spend_bodies.hpp"

#include <algorithm>

#include "pay/pay_endpoints.hpp"
#include "pay/pay_values.hpp"
#include "pay/spend_retries.hpp"
#include "pay/store_gate.hpp"

namespace qlm::pay {
namespace {

PayError invalid_input() { return pay_error_message(pay_code::invalid_input); }

// Gives a refusal decided on this side the status 409, as no reply supplies one.
PayError conflict(std::string_view code) {
  PayError error = pay_error_message(code);
  error.status = 409;
  return error;
}

}  // namespace

bool is_current_membership(const MembershipView& membership) {
  return membership.state == "processing" || membership.state == "scheduled" || membership.state == "active";
}

[[nodiscard]] PayResult<OffersView> offers_body(PayState& state, const std::string& game_id) {
  QLM_STORE_TRY(store_gate(state));
  if (game_id != kSpendGameId) return std::unexpected(invalid_input());
  return list_conversion_offers(state.client, game_id);
}

[[nodiscard]] PayResult<TiersView> founder_tiers_body(PayState& state, const std::string& game_id) {
  QLM_STORE_TRY(store_gate(state));
  if (game_id != kSpendGameId) return std::unexpected(invalid_input());
  return list_founder_tiers(state.client, game_id);
}

[[nodiscard]] PayResult<ConversionView> conversion_body(PayState& state, const std::string& conversion_id) {
  QLM_STORE_TRY(store_gate(state));
  if (!is_uuid_form(conversion_id)) return std::unexpected(invalid_input());
  return get_conversion(state.client, conversion_id);
}

[[nodiscard]] PayResult<ConversionView> convert_body(PayState& state, SpendConfirmer& confirmer,
                                                     const std::string& locale, const std::string& game_id,
                                                     const std::string& offer_id) {
  QLM_STORE_TRY(store_gate(state));
  if (game_id != kSpendGameId || !is_slug_id(offer_id)) return std::unexpected(invalid_input());
  // One spend at a time in the whole process; a second one is refused, never queued.
  std::unique_lock spend(state.spend_lock, std::try_to_lock);
  // The lock is held until this function returns, so it covers the quote, the open prompt and the
  // retries; a second call meanwhile gets PAY_BUSY.
  if (!spend.owns_lock()) return std::unexpected(pay_error_message(kPayBusy));
  // Read before the quote and the prompt, so a change of account while the player decides can be
  // noticed.
  const auto account = state.client.account_bridge().account_id_of_session();
  if (!account) return std::unexpected(pay_error_message(pay_code::no_session));
  auto quote = create_conversion_quote(state.client, game_id, offer_id);
  if (!quote) return std::unexpected(std::move(quote.error()));
  // The prompt takes its amounts from the quote, and the request below spends that quote's id, so
  // the confirmation and the spend rest on the same terms.
  auto prompt = convert_prompt_texts(locale, game_id, quote->currency, quote->credits, quote->quantity);
  if (!prompt) return std::unexpected(pay_error_message(kPayUnsupported));
  QLM_STORE_TRY(ask_spend_confirmation(state, confirmer, *prompt, *account));
  auto conversion = convert_with_retry(state, *account, quote->quote_id);
  if (!conversion) return conversion;
  // What the service made must be what the player confirmed.
  if (conversion->game_id != quote->game_id || conversion->credits != quote->credits ||
      conversion->quantity != quote->quantity || conversion->currency != quote->currency) {
    return std::unexpected(bad_response());
  }
  return conversion;
}

[[nodiscard]] PayResult<MembershipView> activate_founder_body(PayState& state, SpendConfirmer& confirmer,
                                                              const std::string& locale,
                                                              const std::string& game_id,
                                                              const std::string& tier_id) {
  QLM_STORE_TRY(store_gate(state));
  if (game_id != kSpendGameId || !is_slug_id(tier_id)) return std::unexpected(invalid_input());
  // The same lock as in convert_body: a conversion and an activation exclude each other too.
  std::unique_lock spend(state.spend_lock, std::try_to_lock);
  if (!spend.owns_lock()) return std::unexpected(pay_error_message(kPayBusy));
  const auto account = state.client.account_bridge().account_id_of_session();
  if (!account) return std::unexpected(pay_error_message(pay_code::no_session));
  auto tiers = list_founder_tiers(state.client, game_id);
  if (!tiers) return std::unexpected(std::move(tiers.error()));
  // The price and term come from the listed tier, not from the caller; the iterator stays valid
  // because tiers is not changed afterwards.
  const auto tier = std::find_if(tiers->tiers.begin(), tiers->tiers.end(),
                                 [&](const WireTier& t) { return t.tier_id == tier_id; });
  if (tier == tiers->tiers.end()) return std::unexpected(invalid_input());
  if (!tiers->activation_open) return std::unexpected(conflict("FOUNDER_CLOSED"));
  auto memberships = list_memberships(state.client);
  if (!memberships) return std::unexpected(std::move(memberships.error()));
  // These pointers lead into memberships, which must stay unchanged while they are in use.
  std::vector<const MembershipView*> current;
  for (const auto& m : *memberships)
    if (m.game_id == game_id && is_current_membership(m)) current.push_back(&m);
  FounderRequest request{game_id, tier_id, tier->price_credits, std::nullopt};
  // A renewal needs exactly one current term, active and of the chosen tier. An active term plus a
  // scheduled one makes two, so the request is refused with FOUNDER_ACTIVE, as is a single active
  // term of another tier. With no current term, renews stays empty.
  if (current.size() == 1 && current.front()->state == "active" && current.front()->tier_id == tier_id) {
    request.renews = current.front()->membership_id;
  } else if (!current.empty()) {
    return std::unexpected(conflict("FOUNDER_ACTIVE"));
  }
  auto prompt = founder_prompt_texts(locale, game_id, tier_id, tier->price_credits, tier->term_days,
                                     request.renews.has_value());
  if (!prompt) return std::unexpected(pay_error_message(kPayUnsupported));
  QLM_STORE_TRY(ask_spend_confirmation(state, confirmer, *prompt, *account));
  auto membership = activate_founder_with_retry(state, *account, request);
  if (!membership) return membership;
  // A membership at another price than the prompt named is refused, even though the request has
  // already been sent by then.
  if (membership->game_id != game_id || membership->tier_id != tier_id ||
      membership->price_credits != tier->price_credits) {
    return std::unexpected(bad_response());
  }
  return membership;
}

}  // namespace qlm::pay
