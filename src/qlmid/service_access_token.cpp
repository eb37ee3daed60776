#include "qlmid/service_access_token.hpp"

#include <algorithm>

#include "qlmid/reply_codec.hpp"

namespace qlm::qlmid {

namespace {

struct ServiceAccessTokenWire {
  platform::SecretText access_token;
  std::string token_type;
  std::uint64_t expires_in = 0;
  std::string service;
};

}  // namespace
}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::ServiceAccessTokenWire> {
  using W = qlm::qlmid::ServiceAccessTokenWire;
  static constexpr std::string_view name = "ServiceAccessToken";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields =
      std::tuple{field("access_token", &W::access_token), field("token_type", &W::token_type),
                 field("expires_in", &W::expires_in), field("service", &W::service)};
};

namespace qlm::qlmid {

bool is_service_access_token_shape(std::string_view token) noexcept {
  if (token.size() > 4096 || std::ranges::count(token, '.') != 2) return false;
  std::size_t part_length = 0;
  for (char c : token) {
    if (c == '.') {
      if (part_length == 0) return false;
      part_length = 0;
      continue;
    }
    const bool base64url =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!base64url) return false;
    ++part_length;
  }
  return part_length > 0;
}

[[nodiscard]] AccountResult<ServiceAccessToken> decode_service_access_token(
    const AccountResponse& response, std::string_view expected_service) {
  if (response.status != 201) {
    if (response.status < 200 || response.status > 299) {
      return std::unexpected(map_account_error_response(response));
    }
    return std::unexpected(bad_response_error());
  }
  auto wire = decode_reply_body<ServiceAccessTokenWire>(response.body);
  if (!wire) return std::unexpected(bad_response_error());
  // The wire record's token wipes itself on every path out.
  if (wire->token_type != "Bearer" || wire->service != expected_service || wire->expires_in < 60 ||
      wire->expires_in > 300 || !is_service_access_token_shape(wire->access_token.reveal())) {
    return std::unexpected(bad_response_error());
  }
  return ServiceAccessToken{std::move(wire->access_token), wire->expires_in};
}

}  // namespace qlm::qlmid
