// How long the largest replies take to read and check: a payments page of 100 payments, a
// packages list, and a reply padded to the transport's 256 KiB limit with nesting under a key
// that is no record key.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "pay/pay_error.hpp"
#include "pay/payment_views.hpp"
#include "pay/wallet_views.hpp"

namespace {

nlohmann::json payment(int i) {
  char id[37];
  std::snprintf(id, sizeof id, "6f1c2d3e-4b5a-4c6d-8e7f-%012d", i);
  return {{"payment_id", id},
          {"state", "paid"},
          {"package_id", "d10"},
          {"credits", 10},
          {"method", "card"},
          {"amount_cents", 1000},
          {"fee_cents", 50},
          {"created_at", "2026-01-02T03:04:05.123Z"},
          {"paid_at", "2026-01-02T03:05:05Z"},
          {"card", {{"card_mode", "mp_live"}, {"funding", "credit"}, {"installments", 2}}}};
}

std::string page_body() {
  nlohmann::json items = nlohmann::json::array();
  for (int i = 0; i < 100; ++i) items.push_back(payment(i));
  return nlohmann::json{{"items", items}, {"next_cursor", "abc-1_Z"}}.dump();
}

void BM_PaymentsPage(benchmark::State& state) {
  const std::string body = page_body();
  for (auto _ : state) benchmark::DoNotOptimize(qlm::pay::decode_payments_page(body));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_PaymentsPage);

void BM_PaddedPaymentsPage(benchmark::State& state) {
  std::string body = page_body();
  body.pop_back();
  std::string pad = ",\"padding\":";
  while (body.size() + pad.size() * 2 + 16 < 262'144) pad += "[{\"k\":";
  pad += "0";
  for (std::size_t i = pad.find('['); i != std::string::npos; i = pad.find('[', i + 1)) pad += "}]";
  body += pad + "}";
  for (auto _ : state) benchmark::DoNotOptimize(qlm::pay::decode_payments_page(body));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_PaddedPaymentsPage);

void BM_Packages(benchmark::State& state) {
  nlohmann::json items = nlohmann::json::array();
  for (const char* id : {"d5", "d10", "d15", "d30", "d50", "d100"}) {
    const int credits = std::stoi(id + 1);
    items.push_back({{"package_id", id},
                     {"credits", credits},
                     {"method", "pix"},
                     {"amount_cents", credits * 100},
                     {"fee_cents", 0}});
    items.push_back({{"package_id", id},
                     {"credits", credits},
                     {"method", "card"},
                     {"amount_cents", credits * 110},
                     {"fee_cents", credits * 10},
                     {"card_funding", "credit"}});
  }
  const std::string body = nlohmann::json{
      {"items", items},
      {"card_enabled", true},
      {"monthly_cap_credits", 500},
      {"max_open_charges", 3},
      {"card_mode", "mp_live"}}.dump();
  const std::optional<std::string> mode = "mp_live";
  for (auto _ : state) benchmark::DoNotOptimize(qlm::pay::decode_packages(body, mode));
}
BENCHMARK(BM_Packages);

void BM_ErrorBody(benchmark::State& state) {
  const std::string body =
      R"({"code":"INSUFFICIENT_CREDITS","details":{"balance_credits":5,"price_credits":50}})";
  for (auto _ : state) benchmark::DoNotOptimize(qlm::pay::map_pay_server_error(409, body, 30));
}
BENCHMARK(BM_ErrorBody);

}  // namespace
