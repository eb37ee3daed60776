/*
 * Turns payment replies into checked views and writes those views out as JSON. A body is parsed by
 * read_wire into wire records, decode_payment checks each record and builds its view, and the page
 * and deposit decoders are built on top of it. One refused record makes the whole reply fail with
 * bad_response, so callers never get a partial list. The functions keep no state between calls.
 */
#include <array>
#include <limits>

#include "pay/pay_values.hpp"
#include "pay/payment_views.hpp"
#include "pay/wire_reader.hpp"

namespace qlm::pay {
namespace {

constexpr std::array<std::string_view, 6> kPaymentStates = {"created", "paid",      "held",
                                                            "expired", "contested", "failed"};
// The same six ids as in package_credits; an id added to one list has to be added to the other.
constexpr std::array<std::string_view, 6> kPackages = {"d5", "d10", "d15", "d30", "d50", "d100"};

bool is_package_id(std::string_view id) {
  for (const auto p : kPackages)
    if (p == id) return true;
  return false;
}

bool is_lower_hex64(std::string_view t) {
  if (t.size() != 64) return false;
  for (const char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::optional<CardFunding> funding_of(std::string_view text) {
  if (text == "credit") return CardFunding::credit;
  if (text == "debit") return CardFunding::debit;
  return std::nullopt;
}

template <class T>
nlohmann::ordered_json to_json(const T& value) {
  // A value that cannot be converted is written as JSON null.
  return app::to_json_value(value).value_or(nlohmann::ordered_json());
}

}  // namespace

bool is_valid_card_ref(const WireCardRef& card) noexcept {
  if (card.card_mode != "mp_test" && card.card_mode != "mp_live") return false;
  if (card.funding != "debit" && card.funding != "credit") return false;
  return !card.installments || (*card.installments >= 1 && *card.installments <= 18);
}

bool is_valid_usdt_ref(std::uint64_t credits, const WireUsdtRef& usdt) noexcept {
  if (usdt.network != "tron" || !is_lower_hex64(usdt.tx_hash) || !is_tron_address_shape(usdt.from_address) ||
      !is_usdt_amount(usdt.amount))
    return false;
  // Compares whole units and ignores the fraction: for 25 credits "25.500000" passes, while
  // "24.999999" gives 24 and is refused. The digits can be subtracted without a test because
  // is_usdt_amount has already run.
  std::uint64_t whole = 0;
  for (const char c : usdt.amount) {
    if (c == '.') break;
    whole = whole * 10 + static_cast<std::uint64_t>(c - '0');  // at most 12 digits: no overflow
  }
  return whole >= credits;
}

[[nodiscard]] PayResult<PaymentView> decode_payment(const WirePayment& p) {
  const auto refuse = [] { return std::unexpected(bad_response()); };
  // The fee must be strictly below the amount, so an amount of 0 with a fee of 0 is refused as
  // well.
  if (!is_uuid_form(p.payment_id) || p.credits < 1 || p.credits > 1'000'000 || p.fee_cents >= p.amount_cents)
    return refuse();
  if (!is_rfc3339_time(p.created_at) || !is_optional_rfc3339_time(p.expires_at) ||
      !is_optional_rfc3339_time(p.paid_at))
    return refuse();
  if (p.method == "usdt_trc20") {
    if (p.package_id != "usdt" || p.fee_cents != 0 || !p.usdt) return refuse();
    // One credit is 100 cents: 25 credits need amount_cents 2500. The division comes first so that
    // the product cannot wrap and match by accident.
    if (p.credits > std::numeric_limits<std::uint64_t>::max() / 100 || p.credits * 100 != p.amount_cents)
      return refuse();
    if (!is_valid_usdt_ref(p.credits, *p.usdt)) return refuse();
  } else if (p.method == "card" || p.method == "pix") {
    if (!is_package_id(p.package_id) || p.amount_cents < 1 || p.amount_cents > 100'000 || p.usdt)
      return refuse();
    // A card payment may come without card details, a pix payment must not have them, and neither
    // may carry a USDT reference.
    if (p.method == "card" && p.card && !is_valid_card_ref(*p.card)) return refuse();
    if (p.method == "pix" && p.card) return refuse();
  } else {
    return refuse();
  }
  PaymentView view;
  // Assigns just the base part, raw state included, so the normalised state has to be set after
  // it.
  static_cast<WirePaymentFacts&>(view) = p;
  // An unknown state becomes "processing" and does not refuse the payment.
  view.state = normalize_state(p.state, kPaymentStates);
  view.expires_at = p.expires_at;
  view.paid_at = p.paid_at;
  if (p.usdt) {
    view.usdt_amount = p.usdt->amount;
    view.usdt_tx_hash = p.usdt->tx_hash;
  }
  if (p.card) {
    view.installments = p.card->installments;
    view.card_funding = funding_of(p.card->funding);
  }
  return view;
}

[[nodiscard]] PayResult<WirePayment> decode_payment_wire(std::string_view body) {
  auto wire = read_wire<WirePayment>(body);
  if (!wire) return std::unexpected(bad_response());
  // The view is built for its checks and dropped; the caller gets the wire record as it was read.
  if (auto view = decode_payment(*wire); !view) return std::unexpected(std::move(view.error()));
  return std::move(*wire);
}

[[nodiscard]] PayResult<std::vector<PaymentView>> convert_pay_records(
    const std::vector<WirePayment>& payments) {
  std::vector<PaymentView> views;
  views.reserve(payments.size());
  for (const auto& p : payments) {
    auto view = decode_payment(p);
    if (!view) return std::unexpected(std::move(view.error()));
    views.push_back(std::move(*view));
  }
  return views;
}

[[nodiscard]] PayResult<PaymentsPageView> decode_payments_page(std::string_view body) {
  auto page = read_wire<WirePage<WirePayment>>(body);
  if (!page || page->items.size() > 100) return std::unexpected(bad_response());
  auto views = convert_pay_records(page->items);
  if (!views) return std::unexpected(std::move(views.error()));
  auto cursor = check_next_cursor(page->next_cursor);
  if (!cursor) return std::unexpected(std::move(cursor.error()));
  return PaymentsPageView{{std::move(*views), std::move(*cursor)}};
}

[[nodiscard]] PayResult<std::vector<UsdtDepositEntry>> decode_usdt_deposits(std::string_view body) {
  auto page = decode_payments_page(body);
  if (!page) return std::unexpected(std::move(page.error()));
  std::vector<UsdtDepositEntry> deposits;
  for (auto& v : page->items) {
    // The filter runs after the whole page is decoded, so one invalid card payment refuses the
    // deposits too.
    if (v.method != "usdt_trc20") continue;
    deposits.push_back(UsdtDepositEntry{std::move(v.payment_id), std::move(v.state), v.credits,
                                        std::move(v.created_at), std::move(v.usdt_amount),
                                        std::move(v.usdt_tx_hash)});
  }
  return deposits;
}

nlohmann::ordered_json serialize_payment_view(const PaymentView& view) { return to_json(view); }
nlohmann::ordered_json serialize_payments_page(const PaymentsPageView& page) { return to_json(page); }
nlohmann::ordered_json serialize_usdt_deposit(const std::vector<UsdtDepositEntry>& deposits) {
  return to_json(deposits);
}

}  // namespace qlm::pay
