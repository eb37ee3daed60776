#pragma once
// USDT deposits on TRON: the linked wallet, the deposit instructions (always the launcher's own
// deposit address), and the list of deposits with its ten-second cache per account.
#include <optional>
#include <string>
#include <vector>

#include "pay/pay_state.hpp"
#include "pay/store_views.hpp"

namespace qlm::pay {

inline constexpr std::chrono::seconds kUsdtDepositsFresh{10};

[[nodiscard]] PayResult<std::optional<WalletLinkView>> usdt_wallet_body(PayState& state);
[[nodiscard]] PayResult<WalletLinkView> usdt_link_body(PayState& state, const std::string& address);
[[nodiscard]] PayResult<void> usdt_unlink_body(PayState& state);
[[nodiscard]] PayResult<UsdtDepositView> usdt_intent_body(PayState& state);
[[nodiscard]] PayResult<std::vector<UsdtDepositEntry>> usdt_deposits_body(PayState& state);

// A link refused by the service's validation is an invalid address to the player.
PayError map_usdt_link_error(PayError error);
// The instructions from a decoded intent, against `deposit_address`.
[[nodiscard]] PayResult<UsdtDepositView> check_usdt_intent(const UsdtIntent& intent,
                                                           const std::string& deposit_address);

}  // namespace qlm::pay
