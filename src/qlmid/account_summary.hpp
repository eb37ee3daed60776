#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/record_codec.hpp"
#include "qlmid/account.hpp"

namespace qlm::qlmid {

// What of the account record is handed out: no status, a plain verification channel only,
// supported identity providers only.
struct AccountSummary {
  std::string account_id;
  std::string email;
  bool email_verified = false;
  std::optional<std::string> email_verified_via;
  std::string display_name;
  bool display_name_assigned = false;
  std::optional<std::string> display_name_change_available_at;
  std::string locale;
  bool mfa_enabled = false;
  bool has_password = false;
  std::optional<std::string> pending_email;
  std::vector<std::string> identities;
  std::string created_at;

  friend bool operator==(const AccountSummary&, const AccountSummary&) = default;
};

// The summary plus a copy of the session's restrictions, taken at the same moment.
struct AccountView {
  AccountSummary account;
  std::vector<std::string> restrictions;
  friend bool operator==(const AccountView&, const AccountView&) = default;
};

// Keeps "google" and "discord" entries (exact bytes), in order, repeats included.
std::vector<std::string> linked_providers(const std::vector<std::string>& identities);

AccountSummary summarize_account(const Account& account);

// The interface's camelCase form of the summary (an absent text is null).
nlohmann::ordered_json account_summary_json(const AccountSummary& summary);

}  // namespace qlm::qlmid

// The interface's `AccountView`: {"account": the summary, "restrictions": [...]}, camelCase keys.
template <>
struct qlm::app::RecordForm<qlm::qlmid::AccountSummary> {
  using S = qlm::qlmid::AccountSummary;
  static constexpr std::string_view name = "AccountSummary";
  static constexpr bool strict = true;
  static constexpr KeyCase keys = KeyCase::camel;
  static constexpr auto fields = std::tuple{
      field("account_id", &S::account_id),
      field("email", &S::email),
      field("email_verified", &S::email_verified),
      field("email_verified_via", &S::email_verified_via),
      field("display_name", &S::display_name),
      field("display_name_assigned", &S::display_name_assigned),
      field("display_name_change_available_at", &S::display_name_change_available_at),
      field("locale", &S::locale),
      field("mfa_enabled", &S::mfa_enabled),
      field("has_password", &S::has_password),
      field("pending_email", &S::pending_email),
      field("identities", &S::identities),
      field("created_at", &S::created_at),
  };
};
template <>
struct qlm::app::RecordForm<qlm::qlmid::AccountView> {
  using V = qlm::qlmid::AccountView;
  static constexpr std::string_view name = "AccountView";
  static constexpr bool strict = true;
  static constexpr KeyCase keys = KeyCase::camel;
  static constexpr auto fields = std::tuple{
      field("account", &V::account),
      field("restrictions", &V::restrictions),
  };
};
