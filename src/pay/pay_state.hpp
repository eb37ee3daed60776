#pragma once
// The managed payment state `pay`: the client, the pauses of the spend retries, the caches the
// store commands keep, the card mode and the two switches.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pay/pay_client.hpp"
#include "pay/payment_views.hpp"
#include "pay/wallet_views.hpp"

namespace qlm::pay {

struct UsdtDepositsCacheEntry {
  std::string account_id;
  std::chrono::steady_clock::time_point fetched_at;
  std::vector<UsdtDepositEntry> deposits;
};

class PayState {
 public:
  PayState(std::shared_ptr<PayTransport> transport, std::shared_ptr<PayAccountBridge> account_bridge,
           std::optional<std::string> card_mode);

  PayClient client;
  // Before the second and the third try of a spend.
  std::vector<std::chrono::milliseconds> spend_retry_pauses{std::chrono::seconds(1), std::chrono::seconds(3)};
  // How a spend waits out a pause (the calling thread sleeps; tests record instead).
  std::function<void(std::chrono::milliseconds)> spend_sleep = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };

  // The monotonic clock of the status and deposit caches (tests move it instead of waiting).
  std::function<std::chrono::steady_clock::time_point()> now = [] {
    return std::chrono::steady_clock::now();
  };

  struct {
    std::mutex lock;
    std::optional<PackagesView> value;
  } package_cache;

  static constexpr std::size_t payment_status_cache_limit = 32;
  struct {
    std::mutex lock;
    std::map<std::string, std::pair<std::chrono::steady_clock::time_point, PaymentView>> entries;
  } payment_status_cache;

  struct {
    std::mutex lock;
    std::optional<UsdtDepositsCacheEntry> value;
  } usdt_deposits_cache;

  const std::optional<std::string> card_mode;
  // Tried, never waited for: one spend at a time.
  std::mutex spend_lock;
  const bool payments_enabled = true;
  const bool usdt_enabled = true;
};

struct PayClientOptions {
  std::string base_url;
  std::optional<std::string> ca_bundle;
  std::string card_public_key;
};

// The options from the settings in force (service address, test authority, card key).
PayClientOptions pay_client_options_from_settings();

// Never fails: without an HTTP client every request answers PAY_UNAVAILABLE.
std::shared_ptr<PayState> new_pay_client(std::shared_ptr<PayAccountBridge> account_bridge,
                                         const PayClientOptions& options);

// The card provider's publishable key: its test prefix (5 bytes) or live prefix (8 bytes), then
// a lower-case UUID in 8-4-4-4-12 groups.
bool is_card_public_key(std::string_view key) noexcept;
// "mp_test" or "mp_live" by the key's prefix; none for a key that fails `is_card_public_key`.
std::optional<std::string> card_mode_of_key(std::string_view key);

// What sign-out forgets: the token, the payment statuses, the USDT deposits.
void reset_pay_state(PayState& state);
void clear_usdt_deposits_cache(PayState& state);

// The text before the first blank line and the text after it, each trimmed.
std::pair<std::string, std::string> split_at_blank_line(std::string_view text);

}  // namespace qlm::pay
