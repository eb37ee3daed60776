/*
 * Carries out the store's USDT requests: showing, linking and unlinking the wallet, the deposit
 * screen and the deposit list. Each request body passes `usdt_gate` before it does anything else
 * and hands the first error to its caller. The deposit list is cached in the shared state under
 * its own lock, and a successful link or unlink clears that cache, so the next list is fetched
 * anew.
 */
#include "pay/usdt_bodies.hpp"

#include "pay/pay_endpoints.hpp"
#include "pay/qr_code.hpp"
#include "pay/store_gate.hpp"
#include "pay/charge_bodies.hpp"
#include "pay/tron_address.hpp"
#include "platform/settings/store_settings.hpp"

namespace qlm::pay {

// Success can hold an empty optional, which `usdt_intent_body` tests for separately from an error.
[[nodiscard]] PayResult<std::optional<WalletLinkView>> usdt_wallet_body(PayState& state) {
  QLM_STORE_TRY(usdt_gate(state));
  return get_usdt_wallet(state.client);
}

// The service's general refusal becomes the same code as the local address test, so the interface
// handles one case. The HTTP status is carried over; other errors pass unchanged.
PayError map_usdt_link_error(PayError error) {
  if (error.code != "VALIDATION_FAILED") return error;
  PayError mapped = pay_error_message(kUsdtAddressInvalid);
  mapped.status = error.status;
  return mapped;
}

[[nodiscard]] PayResult<WalletLinkView> usdt_link_body(PayState& state, const std::string& address) {
  QLM_STORE_TRY(usdt_gate(state));
  auto normalized = normalize_usdt_address(address, platform::store_settings().usdt_deposit_address);
  if (!normalized) return std::unexpected(std::move(normalized.error()));
  auto linked = link_usdt_wallet(state.client, *normalized);
  if (!linked) return std::unexpected(map_usdt_link_error(std::move(linked.error())));
  // Reached only after success; a failed link leaves the cached list in place.
  clear_usdt_deposits_cache(state);
  return linked;
}

[[nodiscard]] PayResult<void> usdt_unlink_body(PayState& state) {
  QLM_STORE_TRY(usdt_gate(state));
  auto unlinked = unlink_usdt_wallet(state.client);
  if (unlinked) clear_usdt_deposits_cache(state);
  return unlinked;
}

[[nodiscard]] PayResult<UsdtDepositView> check_usdt_intent(const UsdtIntent& intent,
                                                           const std::string& deposit_address) {
  // The player is shown the configured address, and only if the service names the same one. The
  // length test also means an empty setting can never match an empty reply.
  if (intent.receive_address.size() != 34 || intent.receive_address != deposit_address)
    return std::unexpected(pay_error_message(pay_code::bad_response));
  // A configured address with a bad checksum is refused before a QR code is made of it.
  if (!check_tron_address(deposit_address)) return std::unexpected(pay_error_message(kQrRefused));
  auto qr = qr_view_of(deposit_address);
  if (!qr) return std::unexpected(pay_error_message(kQrRefused));
  return UsdtDepositView{deposit_address,
                         std::move(*qr),
                         intent.from_address,
                         intent.min_amount,
                         intent.suggested_amounts,
                         intent.monthly_cap_credits,
                         intent.month_remaining_credits};
}

[[nodiscard]] PayResult<UsdtDepositView> usdt_intent_body(PayState& state) {
  QLM_STORE_TRY(usdt_gate(state));
  auto intent = get_usdt_intent(state.client);
  if (!intent) return std::unexpected(std::move(intent.error()));
  auto wallet = get_usdt_wallet(state.client);
  if (!wallet) return std::unexpected(std::move(wallet.error()));
  // Only deposits from the linked wallet are credited: instructions for another sender would
  // send the player's money nowhere they can claim.
  if (!check_tron_address(intent->from_address) || !*wallet || (*wallet)->address != intent->from_address)
    return std::unexpected(pay_error_message(pay_code::bad_response));
  return check_usdt_intent(*intent, platform::store_settings().usdt_deposit_address);
}

[[nodiscard]] PayResult<std::vector<UsdtDepositEntry>> usdt_deposits_body(PayState& state) {
  QLM_STORE_TRY(usdt_gate(state));
  auto& bridge = state.client.account_bridge();
  // Read before the request so that it can be compared with the session once the reply is in.
  const auto account = bridge.account_id_of_session();
  if (!account) return std::unexpected(pay_error_message(pay_code::no_session));
  {
    // The lock covers the lookup and, further down, the store, but not the request between them.
    // Two callers may therefore both fetch, and the later store wins.
    std::lock_guard lock(state.usdt_deposits_cache.lock);
    const auto& entry = state.usdt_deposits_cache.value;
    // A hit needs the same account and an age below the limit. The age is cut to whole seconds, so
    // 9.9 s counts as 9.
    if (entry && entry->account_id == *account &&
        std::chrono::duration_cast<std::chrono::seconds>(state.now() - entry->fetched_at) <
            kUsdtDepositsFresh) {
      return entry->deposits;
    }
  }
  auto deposits = list_usdt_payments(state.client);
  if (!deposits) return deposits;
  // A list fetched for one account is never kept or shown after the session changed.
  const auto after = bridge.account_id_of_session();
  if (!after || *after != *account) return std::unexpected(pay_error_message(pay_code::account_changed));
  // Taken after the reply, so a slow request does not use up the entry's fresh time.
  const auto fetched_at = state.now();
  std::lock_guard lock(state.usdt_deposits_cache.lock);
  state.usdt_deposits_cache.value = UsdtDepositsCacheEntry{*account, fetched_at, *deposits};
  return deposits;
}

}  // namespace qlm::pay
