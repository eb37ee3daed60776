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
  AccountSummary s{a};
  s.status.clear();  // never handed out; cleared so that summaries compare without it
  if (!s.email_verified_via || !is_plain_channel(*s.email_verified_via)) s.email_verified_via.reset();
  s.identities = linked_providers(a.identities);
  return s;
}

nlohmann::ordered_json account_summary_json(const AccountSummary& s) {
  return *app::to_json_value(s);  // texts, flags and lists of texts: nothing that cannot be written
}

}  // namespace qlm::qlmid
