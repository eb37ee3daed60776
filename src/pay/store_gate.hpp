#pragma once
// The switches every store body tests again before anything else.
#include "pay/pay_state.hpp"

namespace qlm::pay {

inline constexpr std::string_view kPayDisabled = "PAY_DISABLED";

[[nodiscard]] inline PayResult<void> store_gate(const PayState& state) {
  if (!state.payments_enabled) return std::unexpected(pay_error_message(kPayDisabled));
  return {};
}

[[nodiscard]] inline PayResult<void> usdt_gate(const PayState& state) {
  if (!state.payments_enabled || !state.usdt_enabled) return std::unexpected(pay_error_message(kPayDisabled));
  return {};
}

}  // namespace qlm::pay

// Ends the calling body with the gate's failure.
#define QLM_STORE_TRY(expr)                                       \
  if (auto qlm_store_checked = (expr); !qlm_store_checked) {      \
    return std::unexpected(std::move(qlm_store_checked.error())); \
  }
