#include "qlmid/request_helpers.hpp"

#include <algorithm>

#include "text/utf8.hpp"
#include "qlmid/account_client.hpp"
#include "qlmid/token_shape.hpp"

namespace qlm::qlmid {

[[nodiscard]] AccountResult<void> add_proof(nlohmann::json& body, const Proof& proof) {
  const std::string_view value = proof.value.reveal();
  if (proof.method == Proof::Method::Password && !value.empty()) {
    body["password"] = std::string(value);
    return {};
  }
  if (proof.method == Proof::Method::EmailCode && value.size() == 6 &&
      std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
    body["email_code"] = std::string(value);
    return {};
  }
  return std::unexpected(account_error_from_message(client_code::invalid_input));
}

void attach_device_token(AccountClient& client, nlohmann::json& body,
                         std::optional<platform::SecretText> token) {
  if (!token) return;
  if (!is_prefixed_token(token->reveal(), token_prefix::device)) return;
  if (!client.device_id().persisted) return;
  body["device_token"] = std::string(token->reveal());
}  // `token` wipes itself here

std::vector<DeviceTokenEntry> retain_valid_device_tokens(std::vector<DeviceTokenEntry> entries) {
  std::erase_if(entries, [](const DeviceTokenEntry& entry) {
    return !is_prefixed_token(entry.token.reveal(), token_prefix::device);
  });
  return entries;
}

std::optional<std::string> keep_short_text(std::optional<std::string> text) {
  if (text && text::utf8::count(*text) > 254) return std::nullopt;
  return text;
}

std::optional<std::string> keep_known_availability_reason(std::optional<std::string> text) {
  if (text && (*text == "taken" || *text == "reserved" || *text == "invalid")) return text;
  return std::nullopt;
}

}  // namespace qlm::qlmid
