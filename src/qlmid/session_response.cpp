#include "qlmid/session_response.hpp"

#include "qlmid/error_mapping.hpp"
#include "qlmid/reply_codec.hpp"

namespace qlm::qlmid {

[[nodiscard]] AccountResult<SessionResponse> decode_session_response(const AccountResponse& response) {
  if (response.status < 200 || response.status > 299) {
    return std::unexpected(map_account_error_response(response));
  }
  auto session = decode_reply_body<SessionResponse>(response.body);
  if (!session) return std::unexpected(bad_response_error());
  return std::move(*session);
}

}  // namespace qlm::qlmid
