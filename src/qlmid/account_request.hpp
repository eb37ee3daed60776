#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/credentials/secret_text.hpp"
#include "qlmid/wipe.hpp"

namespace qlm::qlmid {

enum class AccountMethod : std::uint8_t { Get = 0, Post = 1, Put = 2, Delete = 3 };

// One request to the account service. Dropping it wipes every string of the body, then the
// bearer (both wipe themselves; the body is released first).
struct AccountRequest {
  std::string path;  // appended to the base address unchanged, starts with "/"
  AccountMethod method = AccountMethod::Get;
  std::optional<platform::SecretText> bearer;
  std::optional<std::string> language;  // Accept-Language, unchanged
  WipedJson body;
};

// A reply that arrived within the limits, whatever its status.
struct AccountResponse {
  std::uint16_t status = 0;
  std::optional<std::uint64_t> retry_after;
  std::string body;
};

AccountRequest new_account_request(AccountMethod method, std::string path);
AccountRequest with_body(AccountRequest request, nlohmann::json value);
AccountRequest with_accept_language(AccountRequest request, std::optional<std::string> language);

}  // namespace qlm::qlmid
