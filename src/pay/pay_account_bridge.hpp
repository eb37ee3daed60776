#pragma once
// What the payment client needs of the account state. The account side implements it over
// `QlmId`; tests implement it with a scripted fake. Nothing here calls back into the payment
// client, so the client may call these while holding its token lock.
#include <cstdint>
#include <optional>
#include <string>

#include "pay/pay_error.hpp"
#include "platform/credentials/secret_text.hpp"

namespace qlm::pay {

struct ServiceAccessToken {
  platform::SecretText token;
  std::uint64_t expires_in = 0;  // seconds, 60 to 300
};

class PayAccountBridge {
 public:
  virtual ~PayAccountBridge() = default;
  // The signed-in account's id, or none. Never fails; takes the account's own locks.
  virtual std::optional<std::string> account_id_of_session() = 0;
  // A new service-access token for the payment service ("pay") of the signed-in account, its
  // failures already mapped with `map_token_error`.
  [[nodiscard]] virtual PayResult<ServiceAccessToken> fetch_service_access_token() = 0;
  // The account's e-mail address when it is verified, 3 to 254 bytes and holds an at sign.
  virtual std::optional<std::string> verified_payer_email() = 0;
};

// The payer-address rule of `verified_payer_email`, for implementations of the bridge.
std::optional<std::string> usable_payer_email(const std::string& email, bool verified);

}  // namespace qlm::pay
