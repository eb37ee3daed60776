// Fuzz target of the payment service's reply readers and decoders: whatever the bytes, a read
// either yields a whole record or fails, never crashes, and a record that reads writes back to
// text that reads to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pay/pay_error.hpp"
#include "pay/payment_views.hpp"
#include "pay/store_views.hpp"
#include "pay/wallet_views.hpp"
#include "pay/wire_reader.hpp"

namespace {

template <class T>
void round_trip(std::string_view body) {
  auto record = qlm::pay::read_wire<T>(body);
  if (!record) return;
  auto text = qlm::app::encode_json(*record);
  if (!text) std::abort();
  auto again = qlm::pay::read_wire<T>(*text);
  if (!again) std::abort();
  auto text_again = qlm::app::encode_json(*again);
  if (!text_again || *text_again != *text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  round_trip<qlm::pay::WirePayment>(body);
  round_trip<qlm::pay::WirePage<qlm::pay::WireLedgerEntry>>(body);
  round_trip<qlm::pay::WirePackages>(body);
  round_trip<qlm::pay::WireTiers>(body);
  round_trip<qlm::pay::WireConversion>(body);
  (void)qlm::pay::decode_payments_page(body);
  (void)qlm::pay::decode_usdt_deposits(body);
  (void)qlm::pay::decode_packages(body, std::string("mp_live"));
  (void)qlm::pay::decode_ledger_page(body);
  (void)qlm::pay::decode_wallet(body);
  (void)qlm::pay::decode_usdt_intent(body);
  (void)qlm::pay::decode_quote(body, "gravewind", "coins-100");
  (void)qlm::pay::decode_memberships(body);
  (void)qlm::pay::decode_founder_tiers(body, "gravewind");
  const auto error = qlm::pay::map_pay_server_error(409, body, 3600);
  if (error.code.empty() || (error.retry_after_secs && *error.retry_after_secs > 900)) std::abort();
  return 0;
}
