#include "qlmid/session_response.hpp"

#include <array>
#include <string_view>

#include "qlmid/error_mapping.hpp"
#include "qlmid/strict_json.hpp"
#include "qlmid/wipe.hpp"

namespace qlm::qlmid {

namespace {

constexpr std::array<std::string_view, 7> keys{"access_token", "expires_in", "refresh_token", "device_token",
                                               "account",      "restricted", "restrictions"};

bool read_member(std::size_t index, const nlohmann::json& v, SessionResponse& s) {
  switch (index) {
    case 0:
      if (!v.is_string()) return false;
      s.access_token = platform::SecretText(v.get_ref<const std::string&>());
      return true;
    case 1:
      if (v.is_number_unsigned()) {
        s.expires_in = v.get<std::uint64_t>();
        return true;
      }
      if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
        s.expires_in = static_cast<std::uint64_t>(v.get<std::int64_t>());
        return true;
      }
      return false;  // negative, fractional or not a number
    case 2:
      if (!v.is_string()) return false;
      s.refresh_token = platform::SecretText(v.get_ref<const std::string&>());
      return true;
    case 3:
      if (v.is_null()) return true;
      if (!v.is_string()) return false;
      s.device_token = platform::SecretText(v.get_ref<const std::string&>());
      return true;
    case 4: {
      auto account = decode_account_value(v);
      if (!account) return false;
      s.account = std::move(*account);
      return true;
    }
    case 5:
      if (!v.is_boolean()) return false;
      s.restricted = v.get<bool>();
      return true;
    case 6:
      if (!v.is_array()) return false;
      for (const auto& element : v) {
        if (!element.is_string()) return false;
        s.restrictions.push_back(element.get<std::string>());
      }
      return true;
    default:
      return false;
  }
}

constexpr bool required(std::size_t index) { return index == 0 || index == 1 || index == 2 || index == 4; }

}  // namespace

std::optional<SessionResponse> decode_session_value(const nlohmann::json& value) {
  SessionResponse session;
  if (value.is_array()) {
    if (value.size() != keys.size()) return std::nullopt;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!read_member(i, value[i], session)) return std::nullopt;
    }
    return session;
  }
  if (!value.is_object()) return std::nullopt;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const nlohmann::json* member = find_member(value, keys[i]);
    if (member == nullptr) {
      if (required(i)) return std::nullopt;
      continue;
    }
    if (!read_member(i, *member, session)) return std::nullopt;
  }
  return session;
}

AccountResult<SessionResponse> decode_session_response(const AccountResponse& response) {
  if (response.status < 200 || response.status > 299) {
    return std::unexpected(map_account_error_response(response));
  }
  auto parsed = parse_reply_json(response.body);
  if (!parsed) return std::unexpected(bad_response_error());
  auto session = decode_session_value(*parsed);
  wipe_json_value(*parsed);
  if (!session) return std::unexpected(bad_response_error());
  return std::move(*session);
}

}  // namespace qlm::qlmid
