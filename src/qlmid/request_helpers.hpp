#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/credentials/secret_text.hpp"
#include "qlmid/account_error.hpp"
#include "qlmid/device_identity.hpp"

namespace qlm::qlmid {

class AccountClient;

// The re-authentication or link-confirmation proof the interface hands in.
struct Proof {
  enum class Method { Password, EmailCode };
  Method method = Method::Password;
  platform::SecretText value;  // the password or the e-mailed code
};

// "password" for a non-empty password, "email_code" for exactly six ASCII digits (untrimmed);
// anything else is "CLIENT_INVALID_INPUT" and leaves the body unchanged.
[[nodiscard]] AccountResult<void> add_proof(nlohmann::json& body, const Proof& proof);

// Puts a remembered device token into a sign-in body when it has the device-token shape and the
// device id is persisted. The token is consumed (wiped) in every case.
void attach_device_token(AccountClient& client, nlohmann::json& body,
                         std::optional<platform::SecretText> token);

// The entries whose token has the device-token shape, in their order.
std::vector<DeviceTokenEntry> retain_valid_device_tokens(std::vector<DeviceTokenEntry> entries);

// A text of at most 254 characters (Unicode scalar values); longer ones are dropped.
std::optional<std::string> keep_short_text(std::optional<std::string> text);

// "taken", "reserved" or "invalid"; anything else is dropped.
std::optional<std::string> keep_known_availability_reason(std::optional<std::string> text);

}  // namespace qlm::qlmid
