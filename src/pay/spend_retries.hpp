#pragma once
// Spends whose outcome may be uncertain are repeated under one Idempotency-Key, at most three
// tries, while the signed-in account stays the one that confirmed the spend.
#include <string>

#include "pay/pay_endpoints.hpp"
#include "pay/pay_state.hpp"

namespace qlm::pay {

[[nodiscard]] PayResult<ConversionView> convert_with_retry(PayState& state,
                                                           const std::string& expected_account,
                                                           const std::string& quote_id);
[[nodiscard]] PayResult<MembershipView> activate_founder_with_retry(PayState& state,
                                                                    const std::string& expected_account,
                                                                    const FounderRequest& request);

// One card-token submission with the first try's key (the card submission's repeat).
[[nodiscard]] PayResult<WirePayment> submit_card_token_once(
    PayState& state, const std::string& expected_account, const std::string& payment_id,
    const CardSubmit& submit, const std::string& payer_email, const std::string& idempotency_key);
// Drops the repeat's error and answers PAY_OUTCOME_UNKNOWN.
PayError card_outcome_unknown(PayError error);

}  // namespace qlm::pay
