#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qlmid/account_error.hpp"
#include "qlmid/account_request.hpp"

namespace qlm::qlmid {

// The account service's record of one player account, taken exactly as sent.
struct Account {
  std::string account_id;
  std::string email;
  bool email_verified = false;
  std::optional<std::string> email_verified_via;
  std::string display_name;
  bool display_name_assigned = false;
  std::optional<std::string> display_name_change_available_at;
  std::string locale;
  std::string status;
  bool mfa_enabled = false;
  bool has_password = false;
  std::optional<std::string> pending_email;
  std::vector<std::string> identities;
  std::string created_at;

  friend bool operator==(const Account&, const Account&) = default;
};

// An object with the fourteen keys (unknown keys skipped, a field key twice refused), or the
// array of exactly fourteen values in field order. None on any fault; nothing partial.
std::optional<Account> decode_account_value(const nlohmann::json& value);

// A 2xx reply whose body is exactly one Account; other statuses map to the service error.
AccountResult<Account> decode_account(const AccountResponse& response);

}  // namespace qlm::qlmid
