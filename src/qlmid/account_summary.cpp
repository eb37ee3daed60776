#include "qlmid/account_summary.hpp"

#include <algorithm>

namespace qlm::qlmid {

namespace {

bool is_plain_channel(const std::string& text) {
  return !text.empty() && text.size() <= 64 && std::ranges::all_of(text, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

std::vector<std::string> linked_providers(const std::vector<std::string>& identities) {
  std::vector<std::string> kept;
  for (const auto& identity : identities) {
    if (identity == "google" || identity == "discord") {
      kept.push_back(identity);
    }
  }
  return kept;
}

AccountSummary summarize_account(const Account& a) {
  AccountSummary s;
  s.account_id = a.account_id;
  s.email = a.email;
  s.email_verified = a.email_verified;
  if (a.email_verified_via && is_plain_channel(*a.email_verified_via)) {
    s.email_verified_via = a.email_verified_via;
  }
  s.display_name = a.display_name;
  s.display_name_assigned = a.display_name_assigned;
  s.display_name_change_available_at = a.display_name_change_available_at;
  s.locale = a.locale;
  s.mfa_enabled = a.mfa_enabled;
  s.has_password = a.has_password;
  s.pending_email = a.pending_email;
  s.identities = linked_providers(a.identities);
  s.created_at = a.created_at;
  return s;
}

nlohmann::ordered_json account_summary_json(const AccountSummary& s) {
  return *app::to_json_value(s);  // texts, flags and lists of texts: nothing that cannot be written
}

}  // namespace qlm::qlmid
