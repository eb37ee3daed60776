#pragma once
// The payment service client: the transport plus the account-bound service-access token.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "pay/pay_account_bridge.hpp"
#include "pay/pay_transport.hpp"

namespace qlm::pay {

struct CachedPayToken {
  std::string account_id;
  platform::SecretText token;
  std::chrono::steady_clock::time_point expiry;
};

class PayClient {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  PayClient(
      std::shared_ptr<PayTransport> transport, std::shared_ptr<PayAccountBridge> account_bridge,
      Clock clock = [] { return std::chrono::steady_clock::now(); });

  [[nodiscard]] PayTransport& transport() const noexcept { return *transport_; }
  [[nodiscard]] PayAccountBridge& account_bridge() const noexcept { return *account_bridge_; }

  // A token for the signed-in account (the expected one when given): the cached one while more
  // than 30 s of its life remain, else a new one. Holds the token lock throughout, so callers
  // that meet an empty cache share one token request.
  [[nodiscard]] PayResult<platform::SecretText> fetch_pay_token(
      const std::optional<std::string>& expected_account);
  // Empties the cache, wiping the token.
  void clear_pay_token_cache();
  // Empties the cache only when it still holds exactly `used` (after a 401 to it).
  void drop_token_if_current(const platform::SecretText& used);

  // The public calls: the request as it is.
  [[nodiscard]] PayResult<PayResponse> send_pay_request(const PayRequest& request);
  // The calls for the signed-in player: with its token, repeated once with a fresh token after
  // a 401.
  [[nodiscard]] PayResult<PayResponse> send_pay_request_authorized(
      PayRequest request, const std::optional<std::string>& expected_account);

 private:
  std::shared_ptr<PayTransport> transport_;
  std::shared_ptr<PayAccountBridge> account_bridge_;
  Clock clock_;
  std::mutex token_lock_;
  std::optional<CachedPayToken> token_cache_;
};

inline constexpr std::chrono::seconds token_reuse_margin{30};

}  // namespace qlm::pay
