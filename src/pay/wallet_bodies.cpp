/*
 * Runs the store's read requests. A body that fetches passes store_gate first, then checks its
 * cursor if it takes one, and only then calls the client, so a refused cursor costs no request.
 * The package list is the one result kept in PayState, where the PIX price lookup reuses it.
 */
#include "pay/wallet_bodies.hpp"

#include "pay/pay_endpoints.hpp"
#include "pay/pay_values.hpp"
#include "pay/store_gate.hpp"

namespace qlm::pay {
namespace {

// The cursor goes into the query as it is: its character rule keeps it from adding parameters.
[[nodiscard]] PayResult<void> check_cursor(const std::optional<std::string>& cursor) {
  if (cursor && !is_cursor_form(*cursor)) return std::unexpected(pay_error_message(pay_code::invalid_input));
  return {};
}

}  // namespace

[[nodiscard]] PayResult<WalletView> wallet_body(PayState& state) {
  QLM_STORE_TRY(store_gate(state));
  return get_wallet(state.client);
}

[[nodiscard]] PayResult<LedgerPageView> ledger_body(PayState& state,
                                                    const std::optional<std::string>& cursor) {
  QLM_STORE_TRY(store_gate(state));
  QLM_STORE_TRY(check_cursor(cursor));
  return get_ledger_page(state.client, cursor);
}

[[nodiscard]] PayResult<PaymentsPageView> payments_body(PayState& state,
                                                        const std::optional<std::string>& cursor) {
  QLM_STORE_TRY(store_gate(state));
  QLM_STORE_TRY(check_cursor(cursor));
  return list_payments_page(state.client, cursor);
}

[[nodiscard]] PayResult<PackagesView> packages_body(PayState& state) {
  QLM_STORE_TRY(store_gate(state));
  auto packages = list_packages(state.client, state.card_mode);
  // Only a success replaces the cached list; a failed fetch leaves the previous one in place. The
  // lock is taken after the request, so readers of the cache do not wait on the network.
  if (packages) {
    std::lock_guard lock(state.package_cache.lock);
    state.package_cache.value = *packages;
  }
  return packages;
}

[[nodiscard]] PayResult<std::vector<MembershipView>> memberships_body(PayState& state) {
  QLM_STORE_TRY(store_gate(state));
  return list_memberships(state.client);
}

// The inner block gives up the lock before packages_body runs, since that takes the same lock to
// store its result.
[[nodiscard]] PayResult<PackagesView> cached_packages(PayState& state) {
  {
    std::lock_guard lock(state.package_cache.lock);
    if (state.package_cache.value) return *state.package_cache.value;
  }
  return packages_body(state);
}

[[nodiscard]] PayResult<std::uint64_t> pix_package_amount(PayState& state, const std::string& package_id) {
  auto packages = cached_packages(state);
  if (!packages) return std::unexpected(std::move(packages.error()));
  // An id the list lacks is refused from that list alone, without fetching again.
  for (const auto& item : packages->items)
    if (item.package_id == package_id) return item.amount_cents;
  return std::unexpected(pay_error_message(pay_code::invalid_input));
}

}  // namespace qlm::pay
