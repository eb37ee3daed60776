/*
 * Turns an account service reply into an Account, checking the status first so that a reply
 * outside 2xx is never decoded as a record.
 */
#include "qlmid/account.hpp"

#include "qlmid/error_mapping.hpp"
#include "qlmid/reply_codec.hpp"

namespace qlm::qlmid {

[[nodiscard]] AccountResult<Account> decode_account(const AccountResponse& response) {
  if (response.status < 200 || response.status > 299) {
    return std::unexpected(map_account_error_response(response));
  }
  auto account = decode_reply_body<Account>(response.body);
  if (!account) return std::unexpected(bad_response_error());
  return std::move(*account);
}

}  // namespace qlm::qlmid
