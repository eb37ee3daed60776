#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/record_codec.hpp"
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

// A 2xx reply whose body is exactly one Account; other statuses map to the service error.
[[nodiscard]] AccountResult<Account> decode_account(const AccountResponse& response);

}  // namespace qlm::qlmid

// An object with the fourteen keys (unknown keys skipped, a field key twice refused), or the
// array of exactly fourteen values in field order.
template <>
struct qlm::app::RecordForm<qlm::qlmid::Account> {
  using A = qlm::qlmid::Account;
  static constexpr std::string_view name = "Account";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{
      field("account_id", &A::account_id),
      field("email", &A::email),
      field("email_verified", &A::email_verified),
      field("email_verified_via", &A::email_verified_via),
      field("display_name", &A::display_name),
      field("display_name_assigned", &A::display_name_assigned),
      field("display_name_change_available_at", &A::display_name_change_available_at),
      field("locale", &A::locale),
      field("status", &A::status),
      field("mfa_enabled", &A::mfa_enabled),
      field("has_password", &A::has_password),
      field("pending_email", &A::pending_email),
      defaulted("identities", &A::identities),
      field("created_at", &A::created_at),
  };
};
