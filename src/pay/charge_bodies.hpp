#pragma once
// PIX charges: created, shown again, polled and cancelled. A charge is shown only after the
// launcher checked it itself: a PIX payment, created, for the package at its price, and a BR
// Code that passes every check.
#include <optional>
#include <string>

#include "pay/pay_state.hpp"
#include "pay/payment_views.hpp"
#include "pay/store_views.hpp"

namespace qlm::pay {

struct PixChargeView {
  PaymentView payment;
  QrView qr;
  std::string pix_code;
  std::string receiver_name;
  std::string receiver_cnpj;
};

inline constexpr std::string_view kQrRefused = "PAY_QR_REFUSED";
// Status answers younger than this are answered again from the cache.
inline constexpr std::chrono::nanoseconds kChargeStatusFresh{2'900'000'000};

[[nodiscard]] PayResult<PixChargeView> create_charge_body(PayState& state, const std::string& package_id);
[[nodiscard]] PayResult<PixChargeView> charge_qr_body(PayState& state, const std::string& payment_id);
[[nodiscard]] PayResult<PaymentView> charge_status_body(PayState& state, const std::string& payment_id);
[[nodiscard]] PayResult<PaymentView> cancel_charge_body(PayState& state, const std::string& payment_id);
[[nodiscard]] PayResult<PixChargeView> build_pix_charge_view(
    PayState& state, const WirePayment& payment, const std::optional<std::string>& expected_package_id);

// Forgets the cached status of a payment that just changed.
void forget_charge_status(PayState& state, const std::string& payment_id);

nlohmann::ordered_json serialize_pix_charge(const PixChargeView& view);

}  // namespace qlm::pay

template <>
struct qlm::app::RecordForm<qlm::pay::PixChargeView> {
  using T = qlm::pay::PixChargeView;
  static constexpr std::string_view name = "PixChargeView";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple{field("payment", &T::payment), field("qr", &T::qr), field("pixCode", &T::pix_code),
                 field("receiverName", &T::receiver_name), field("receiverCnpj", &T::receiver_cnpj)};
};
