/*
 * Sends payment requests and keeps one service-access token, tied to the account it was fetched
 * for. An authorised request takes its token from `fetch_pay_token`, and a 401 drops that token
 * and repeats the request once. `token_lock_` guards the cache but is not held while a payment
 * request is in flight.
 */
#include "pay/pay_client.hpp"

namespace qlm::pay {

std::optional<std::string> usable_payer_email(const std::string& email, bool verified) {
  if (!verified || email.size() < 3 || email.size() > 254 || email.find('@') == std::string::npos)
    return std::nullopt;
  return email;
}

PayClient::PayClient(std::shared_ptr<PayTransport> transport,
                     std::shared_ptr<PayAccountBridge> account_bridge, Clock clock)
    : transport_(std::move(transport)),
      account_bridge_(std::move(account_bridge)),
      clock_(std::move(clock)) {}

PayResult<platform::SecretText> PayClient::fetch_pay_token(
    const std::optional<std::string>& expected_account) {
  std::lock_guard lock(token_lock_);
  const auto account = account_bridge_->account_id_of_session();
  if (!account) {
    token_cache_.reset();
    return std::unexpected(pay_error_message(pay_code::no_session));
  }
  // A mismatch leaves the cache alone, since its token may still suit the signed-in account.
  if (expected_account && *expected_account != *account)
    return std::unexpected(pay_error_message(pay_code::account_changed));
  // With expiry at 100 s, the token is reused at 69 s but replaced at 70 s, as 70 + 30 is not
  // below 100.
  if (token_cache_ && token_cache_->account_id == *account &&
      clock_() + token_reuse_margin < token_cache_->expiry)
    return token_cache_->token;
  token_cache_.reset();
  auto fetched = account_bridge_->fetch_service_access_token();
  if (!fetched) return std::unexpected(std::move(fetched.error()));
  const auto arrived = clock_();
  // The player may sign out or switch accounts during the fetch; the new token is then neither
  // cached nor returned.
  const auto after = account_bridge_->account_id_of_session();
  if (!after) return std::unexpected(pay_error_message(pay_code::no_session));
  if (*after != *account) return std::unexpected(pay_error_message(pay_code::account_changed));
  token_cache_ =
      CachedPayToken{*account, fetched->token,
                     arrived + std::chrono::seconds(static_cast<std::int64_t>(fetched->expires_in))};
  return std::move(fetched->token);
}

void PayClient::clear_pay_token_cache() {
  std::lock_guard lock(token_lock_);
  token_cache_.reset();
}

void PayClient::drop_token_if_current(const platform::SecretText& used) {
  std::lock_guard lock(token_lock_);
  // Another call may have fetched a newer token since, and that one must stay.
  if (token_cache_ && token_cache_->token == used) token_cache_.reset();
}

PayResult<PayResponse> PayClient::send_pay_request(const PayRequest& request) {
  return transport_->send(request);
}

PayResult<PayResponse> PayClient::send_pay_request_authorized(
    PayRequest request, const std::optional<std::string>& expected_account) {
  auto token = fetch_pay_token(expected_account);
  if (!token) return std::unexpected(std::move(token.error()));
  request.bearer = *token;  // a bearer already there is wiped by the assignment
  auto first = transport_->send(request);
  if (!first || first->status != 401) return first;
  drop_token_if_current(*token);
  first = PayResult<PayResponse>{};  // the first answer's body is wiped here
  auto fresh = fetch_pay_token(expected_account);
  if (!fresh) return std::unexpected(std::move(fresh.error()));
  request.bearer = *fresh;
  // A second 401 goes back to the caller as an ordinary response.
  return transport_->send(request);
}

}  // namespace qlm::pay
