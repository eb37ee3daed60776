#pragma once
// Converting credits and Founder terms: the public listings, the conversion status, and the two
// spends, each confirmed by the player before one spending request under one key is sent.
#include <string>

#include "pay/pay_state.hpp"
#include "pay/spend_confirm.hpp"
#include "pay/store_views.hpp"

namespace qlm::pay {

inline constexpr std::string_view kSpendGameId = "gravewind";
inline constexpr std::string_view kPayBusy = "PAY_BUSY";
inline constexpr std::string_view kPayUnsupported = "PAY_UNSUPPORTED";

[[nodiscard]] PayResult<OffersView> offers_body(PayState& state, const std::string& game_id);
[[nodiscard]] PayResult<TiersView> founder_tiers_body(PayState& state, const std::string& game_id);
[[nodiscard]] PayResult<ConversionView> conversion_body(PayState& state, const std::string& conversion_id);

// `locale`: the interface locale when the command started.
[[nodiscard]] PayResult<ConversionView> convert_body(PayState& state, SpendConfirmer& confirmer,
                                                     const std::string& locale, const std::string& game_id,
                                                     const std::string& offer_id);
[[nodiscard]] PayResult<MembershipView> activate_founder_body(PayState& state, SpendConfirmer& confirmer,
                                                              const std::string& locale,
                                                              const std::string& game_id,
                                                              const std::string& tier_id);

// "processing", "scheduled" or "active": a term that stands or may still stand.
bool is_current_membership(const MembershipView& membership);

}  // namespace qlm::pay
