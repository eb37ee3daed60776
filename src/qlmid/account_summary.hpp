#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/record_codec.hpp"
#include "qlmid/account.hpp"

namespace qlm::qlmid {

// What of the account record is handed out: the account's own fields but its status (left
// cleared), a plain verification channel only, supported identity providers only.
struct AccountSummary : Account {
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
  using A = qlm::qlmid::Account;
  static constexpr std::string_view name = "AccountSummary";
  static constexpr bool strict = true;
  static constexpr KeyCase keys = KeyCase::camel;
  static constexpr auto fields = fields_without<A, field_index<A>("status")>();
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
