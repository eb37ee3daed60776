#pragma once
// The payment client's view of the account state: the signed-in account, its verified e-mail and
// service-access tokens for the payment service, all through the shared account client.
#include <memory>

#include "pay/pay_account_bridge.hpp"
#include "qlmid/account_client.hpp"

namespace qlm::pay {

class QlmIdPayBridge final : public PayAccountBridge {
 public:
  explicit QlmIdPayBridge(std::shared_ptr<qlmid::QlmId> account) : account_(std::move(account)) {}
  std::optional<std::string> account_id_of_session() override;
  [[nodiscard]] PayResult<ServiceAccessToken> fetch_service_access_token() override;
  std::optional<std::string> verified_payer_email() override;

 private:
  std::shared_ptr<qlmid::QlmId> account_;
};

}  // namespace qlm::pay
