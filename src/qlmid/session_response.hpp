#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/credentials/secret_text.hpp"
#include "qlmid/account.hpp"
#include "qlmid/reply_codec.hpp"

namespace qlm::qlmid {

// The session record the service answers to a refresh and to the sign-in completions.
struct SessionResponse {
  platform::SecretText access_token;
  std::uint64_t expires_in = 0;
  platform::SecretText refresh_token;
  std::optional<platform::SecretText> device_token;
  Account account;
  bool restricted = false;
  std::vector<std::string> restrictions;
};

// 2xx: the record or "CLIENT_BAD_RESPONSE"; other statuses: the service error. The parsed
// copy of the body is wiped.
[[nodiscard]] AccountResult<SessionResponse> decode_session_response(const AccountResponse& response);

}  // namespace qlm::qlmid

// An object of the record (unknown keys skipped, a field twice refused) or the array of its
// seven values in declaration order. Token shapes are checked at adoption, not here.
template <>
struct qlm::app::RecordForm<qlm::qlmid::SessionResponse> {
  using S = qlm::qlmid::SessionResponse;
  static constexpr std::string_view name = "SessionResponse";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{
      field("access_token", &S::access_token),
      field("expires_in", &S::expires_in),
      field("refresh_token", &S::refresh_token),
      field("device_token", &S::device_token),
      field("account", &S::account),
      defaulted("restricted", &S::restricted),
      defaulted("restrictions", &S::restrictions),
  };
};
