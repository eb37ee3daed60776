/*
 * Runs a conversion or a founder activation and repeats it while its outcome is uncertain.
 * `spend_with_retry` holds the whole policy, and the two wrappers only supply the request to send
 * with the key they are given. The card submission does not pass through that loop: it is one call
 * with the caller's key.
 */
#include "pay/spend_retries.hpp"

namespace qlm::pay {
namespace {

template <class Try>
auto spend_with_retry(PayState& state, const std::string& expected_account, Try attempt)
    -> decltype(attempt(std::string{})) {
  // Made once for each spend, outside the loop, so that a repeat is recognisable as the same spend
  // and not a second one.
  const std::string key = new_idempotency_key();
  auto last = attempt(key);
  // Kept because a later definite refusal does not show that the first try had no effect.
  // Uncertain then refused gives outcome_unknown; refused at once gives that refusal.
  const bool first_uncertain = !last && is_uncertain_outcome(last.error().code);
  for (const auto pause : state.spend_retry_pauses) {
    if (last) return last;
    if (!is_uncertain_outcome(last.error().code)) {
      if (first_uncertain) return std::unexpected(pay_error_message(pay_code::outcome_unknown));
      return last;
    }
    state.spend_sleep(pause);
    // Read again after every pause, since the player may sign out or switch accounts meanwhile.
    // The earlier try may have gone through, so the answer is outcome_unknown here too.
    const auto account = state.client.account_bridge().account_id_of_session();
    if (!account || *account != expected_account)
      return std::unexpected(pay_error_message(pay_code::outcome_unknown));
    last = attempt(key);
  }
  // The loop tests a result only at the start of a pass, so the last try is judged here.
  if (last) return last;
  return std::unexpected(pay_error_message(pay_code::outcome_unknown));
}

}  // namespace

[[nodiscard]] PayResult<ConversionView> convert_with_retry(PayState& state,
                                                           const std::string& expected_account,
                                                           const std::string& quote_id) {
  return spend_with_retry(state, expected_account, [&](const std::string& key) {
    return create_conversion(state.client, expected_account, quote_id, key);
  });
}

[[nodiscard]] PayResult<MembershipView> activate_founder_with_retry(PayState& state,
                                                                    const std::string& expected_account,
                                                                    const FounderRequest& request) {
  return spend_with_retry(state, expected_account, [&](const std::string& key) {
    return activate_founder_membership(state.client, expected_account, request, key);
  });
}

[[nodiscard]] PayResult<WirePayment> submit_card_token_once(
    PayState& state, const std::string& expected_account, const std::string& payment_id,
    const CardSubmit& submit, const std::string& payer_email, const std::string& idempotency_key) {
  return submit_card_token(state.client, expected_account, payment_id, submit, payer_email, idempotency_key);
}

PayError card_outcome_unknown(PayError) { return pay_error_message(pay_code::outcome_unknown); }

}  // namespace qlm::pay
