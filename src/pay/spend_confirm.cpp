#include "pay/spend_confirm.hpp"

#include "framework/random_token.hpp"

namespace qlm::pay {

[[nodiscard]] PayResult<void> ask_spend_confirmation(PayState& state, SpendConfirmer& confirmer,
                                                     const SpendPrompt& prompt,
                                                     const std::string& spend_account) {
  auto answer = confirmer.confirm_spend(prompt);
  if (!answer) return std::unexpected(pay_error_message(kPromptBusyCode));
  if (!*answer) return std::unexpected(pay_error_message(kNotConfirmed));
  // The player may have signed in as someone else while the window was open.
  const auto account = state.client.account_bridge().account_id_of_session();
  if (!account || !fw::constant_time_equal(*account, spend_account))
    return std::unexpected(pay_error_message(pay_code::account_changed));
  return {};
}

}  // namespace qlm::pay
