#pragma once
// Asking the player to confirm a spend: the spend bodies see only a confirmer, and this turns
// its outcome into the payment layer's codes. Every doubt is a decline.
#include <expected>
#include <string>

#include "app/coded_error.hpp"
#include "pay/pay_state.hpp"
#include "pay/spend_prompt.hpp"

namespace qlm::pay {

inline constexpr std::string_view kPromptBusyCode = "PAY_PROMPT_BUSY";
inline constexpr std::string_view kNotConfirmed = "PAY_NOT_CONFIRMED";

class SpendConfirmer {
 public:
  virtual ~SpendConfirmer() = default;
  // True for yes, false for no; the coded error when the prompt could not be shown.
  [[nodiscard]] virtual std::expected<bool, app::CodedError> confirm_spend(const SpendPrompt& prompt) = 0;
};

// Shows the prompt and waits for it. PAY_PROMPT_BUSY when it could not be shown,
// PAY_NOT_CONFIRMED for a no, PAY_ACCOUNT_CHANGED when the session is no longer `spend_account`.
[[nodiscard]] PayResult<void> ask_spend_confirmation(PayState& state, SpendConfirmer& confirmer,
                                                     const SpendPrompt& prompt,
                                                     const std::string& spend_account);

}  // namespace qlm::pay
