#pragma once
// The read-only store bodies: wallet, ledger and payment pages, packages, memberships; and the
// PIX price of a package from the cached package list.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pay/pay_state.hpp"
#include "pay/store_views.hpp"
#include "pay/wallet_views.hpp"

namespace qlm::pay {

[[nodiscard]] PayResult<WalletView> wallet_body(PayState& state);
[[nodiscard]] PayResult<LedgerPageView> ledger_body(PayState& state,
                                                    const std::optional<std::string>& cursor);
[[nodiscard]] PayResult<PaymentsPageView> payments_body(PayState& state,
                                                        const std::optional<std::string>& cursor);
// A success also replaces `package_cache`.
[[nodiscard]] PayResult<PackagesView> packages_body(PayState& state);
[[nodiscard]] PayResult<std::vector<MembershipView>> memberships_body(PayState& state);

// The cached package list, fetched (and cached) when nothing is cached yet.
[[nodiscard]] PayResult<PackagesView> cached_packages(PayState& state);
// The amount of the PIX package with that id; PAY_INVALID_INPUT when the list has none.
[[nodiscard]] PayResult<std::uint64_t> pix_package_amount(PayState& state, const std::string& package_id);

}  // namespace qlm::pay
