/*
 * Answers the payment client's questions about the account by asking the shared account client on
 * each call; the bridge itself caches nothing.
 */
#include "pay/qlmid_pay_bridge.hpp"

namespace qlm::pay {

std::optional<std::string> QlmIdPayBridge::account_id_of_session() {
  // The arrow goes through QlmId's own operator->, not the shared pointer's.
  return (*account_)->current_account_id();
}

PayResult<ServiceAccessToken> QlmIdPayBridge::fetch_service_access_token() {
  auto token = account_->service_access_token("pay");
  if (!token) return std::unexpected(map_token_error(token.error()));
  return ServiceAccessToken{std::move(token->access_token), token->expires_in};
}

std::optional<std::string> QlmIdPayBridge::verified_payer_email() {
  auto view = (*account_)->current_account();
  if (!view) return std::nullopt;
  return usable_payer_email(view->account.email, view->account.email_verified);
}

}  // namespace qlm::pay
