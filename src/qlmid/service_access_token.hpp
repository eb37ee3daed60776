#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/credentials/secret_text.hpp"
#include "qlmid/account_error.hpp"
#include "qlmid/account_request.hpp"

namespace qlm::qlmid {

// A bearer token for another service of the network, obtained with the account session.
struct ServiceAccessToken {
  platform::SecretText access_token;
  std::uint64_t expires_in = 0;  // seconds, 60 to 300
};

// Three non-empty parts of [A-Za-z0-9_-] joined by ".", at most 4096 characters.
bool is_service_access_token_shape(std::string_view token) noexcept;

// Checks a reply of POST "/v1/service-access-tokens": exactly status 201 (another 2xx is
// "CLIENT_BAD_RESPONSE", a status outside 2xx the service error), type "Bearer", the expected
// service, a lifetime of 60 to 300 seconds and the token's shape. Pure.
[[nodiscard]] AccountResult<ServiceAccessToken> decode_service_access_token(
    const AccountResponse& response, std::string_view expected_service);

}  // namespace qlm::qlmid
