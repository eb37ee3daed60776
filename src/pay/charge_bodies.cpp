/*
 * Creates, shows again, polls and cancels PIX charges through the payment endpoints. The four
 * bodies pass the store gate before they touch the cache or call a payment endpoint. Creating and
 * showing again both end in `build_pix_charge_view`, so a fresh charge and a fetched one meet the
 * same checks. Polling goes through the status cache in `PayState`, which a successful cancel
 * clears for that payment.
 */
#include "pay/charge_bodies.hpp"

#include "pay/brcode.hpp"
#include "pay/pay_endpoints.hpp"
#include "pay/pay_values.hpp"
#include "pay/qr_code.hpp"
#include "pay/store_gate.hpp"
#include "pay/wallet_bodies.hpp"
#include "platform/settings/store_settings.hpp"

namespace qlm::pay {
namespace {

// Runs ahead of the cache lookup as well as the request, so a malformed id costs neither.
[[nodiscard]] PayResult<void> check_payment_id(const std::string& payment_id) {
  if (!is_uuid_form(payment_id)) return std::unexpected(pay_error_message(pay_code::invalid_input));
  return {};
}

}  // namespace

[[nodiscard]] PayResult<PixChargeView> build_pix_charge_view(
    PayState& state, const WirePayment& wire, const std::optional<std::string>& expected_package_id) {
  auto payment = decode_payment(wire);
  if (!payment) return std::unexpected(std::move(payment.error()));
  auto amount = pix_package_amount(state, payment->package_id);
  if (!amount) return std::unexpected(std::move(amount.error()));
  // The package must match only when the caller named one; showing a charge again passes none. The
  // amount is still compared with the price of the package the payment names.
  if ((expected_package_id && payment->package_id != *expected_package_id) || payment->state != "created" ||
      payment->method != "pix" || payment->amount_cents != *amount || !wire.pix_copia_cola) {
    return std::unexpected(bad_response());
  }
  const std::string& code = *wire.pix_copia_cola;
  if (check_pix_brcode(code, *amount) != BrCodeVerdict::Valid)
    return std::unexpected(pay_error_message(kQrRefused));
  // Drawn from the same text that was checked and is returned as `pix_code`, so picture and
  // copyable text agree.
  auto qr = qr_view_of(code);
  if (!qr) return std::unexpected(pay_error_message(kQrRefused));
  const auto settings = platform::store_settings();
  return PixChargeView{std::move(*payment), std::move(*qr), code, settings.pix_receiver_name,
                       settings.pix_receiver_cnpj};
}

[[nodiscard]] PayResult<PixChargeView> create_charge_body(PayState& state, const std::string& package_id) {
  QLM_STORE_TRY(store_gate(state));
  if (!package_credits(package_id)) return std::unexpected(pay_error_message(pay_code::invalid_input));
  if (auto amount = pix_package_amount(state, package_id); !amount)
    return std::unexpected(std::move(amount.error()));
  const std::string key = new_idempotency_key();
  auto created = create_pix_payment(state.client, package_id, key);
  // A transport failure may hide a charge the service made: the same key asks for that one.
  if (!created && created.error().code == pay_code::network)
    created = create_pix_payment(state.client, package_id, key);
  // Errors other than a network failure on the first try arrive here without a repeat.
  if (!created) return std::unexpected(std::move(created.error()));
  return build_pix_charge_view(state, *created, package_id);
}

[[nodiscard]] PayResult<PixChargeView> charge_qr_body(PayState& state, const std::string& payment_id) {
  QLM_STORE_TRY(store_gate(state));
  QLM_STORE_TRY(check_payment_id(payment_id));
  auto payment = get_payment(state.client, payment_id);
  if (!payment) return std::unexpected(std::move(payment.error()));
  return build_pix_charge_view(state, *payment, std::nullopt);
}

[[nodiscard]] PayResult<PaymentView> charge_status_body(PayState& state, const std::string& payment_id) {
  QLM_STORE_TRY(store_gate(state));
  QLM_STORE_TRY(check_payment_id(payment_id));
  auto& cache = state.payment_status_cache;
  {
    // The lock ends with this block, so the request below does not hold up polls of other
    // payments. Two polls that both miss may therefore both ask the service.
    std::lock_guard lock(cache.lock);
    // With a limit of 2.9 s, an answer stored at 10.0 s is reused at 12.8 s and asked for anew at
    // 12.9 s.
    if (auto it = cache.entries.find(payment_id);
        it != cache.entries.end() && state.now() - it->second.first < kChargeStatusFresh) {
      return it->second.second;
    }
  }
  auto wire = get_payment(state.client, payment_id);
  if (!wire) return std::unexpected(std::move(wire.error()));
  auto payment = decode_payment(*wire);
  if (!payment) return std::unexpected(std::move(payment.error()));
  // Taken after the reply, so a slow request does not use up the entry's fresh time.
  const auto arrived = state.now();
  std::lock_guard lock(cache.lock);
  // Stale entries are cleared out only once the cache is full.
  if (cache.entries.size() >= PayState::payment_status_cache_limit) {
    std::erase_if(cache.entries,
                  [&](const auto& entry) { return arrived - entry.second.first >= kChargeStatusFresh; });
  }
  // When the purge freed nothing, the answer is returned without being stored, which keeps the map
  // within its limit.
  if (cache.entries.size() < PayState::payment_status_cache_limit)
    cache.entries[payment_id] = {arrived, *payment};
  return payment;
}

void forget_charge_status(PayState& state, const std::string& payment_id) {
  std::lock_guard lock(state.payment_status_cache.lock);
  state.payment_status_cache.entries.erase(payment_id);
}

[[nodiscard]] PayResult<PaymentView> cancel_charge_body(PayState& state, const std::string& payment_id) {
  QLM_STORE_TRY(store_gate(state));
  QLM_STORE_TRY(check_payment_id(payment_id));
  auto cancelled = cancel_payment(state.client, payment_id);
  // A failed cancel leaves the cached status in place.
  if (!cancelled) return cancelled;
  forget_charge_status(state, payment_id);
  return cancelled;
}

// A view that cannot be serialized becomes JSON null.
nlohmann::ordered_json serialize_pix_charge(const PixChargeView& view) {
  return app::to_json_value(view).value_or(nlohmann::ordered_json());
}

}  // namespace qlm::pay
