#include "qlmid/account.hpp"

#include <array>
#include <string_view>

#include "qlmid/error_mapping.hpp"
#include "qlmid/strict_json.hpp"

namespace qlm::qlmid {

namespace {

enum class Kind { Text, Flag, OptionalText, TextList };

struct Field {
  std::string_view key;
  Kind kind;
  bool required;
};

constexpr std::array<Field, 14> fields{{
    {"account_id", Kind::Text, true},
    {"email", Kind::Text, true},
    {"email_verified", Kind::Flag, true},
    {"email_verified_via", Kind::OptionalText, false},
    {"display_name", Kind::Text, true},
    {"display_name_assigned", Kind::Flag, true},
    {"display_name_change_available_at", Kind::OptionalText, false},
    {"locale", Kind::Text, true},
    {"status", Kind::Text, true},
    {"mfa_enabled", Kind::Flag, true},
    {"has_password", Kind::Flag, true},
    {"pending_email", Kind::OptionalText, false},
    {"identities", Kind::TextList, false},
    {"created_at", Kind::Text, true},
}};

bool read_text(const nlohmann::json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}
bool read_flag(const nlohmann::json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}
bool read_optional_text(const nlohmann::json& v, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}
bool read_text_list(const nlohmann::json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return false;
  out.clear();
  for (const auto& element : v) {
    if (!element.is_string()) return false;
    out.push_back(element.get<std::string>());
  }
  return true;
}

bool read_field(std::size_t index, const nlohmann::json& v, Account& a) {
  switch (index) {
    case 0:
      return read_text(v, a.account_id);
    case 1:
      return read_text(v, a.email);
    case 2:
      return read_flag(v, a.email_verified);
    case 3:
      return read_optional_text(v, a.email_verified_via);
    case 4:
      return read_text(v, a.display_name);
    case 5:
      return read_flag(v, a.display_name_assigned);
    case 6:
      return read_optional_text(v, a.display_name_change_available_at);
    case 7:
      return read_text(v, a.locale);
    case 8:
      return read_text(v, a.status);
    case 9:
      return read_flag(v, a.mfa_enabled);
    case 10:
      return read_flag(v, a.has_password);
    case 11:
      return read_optional_text(v, a.pending_email);
    case 12:
      return read_text_list(v, a.identities);
    case 13:
      return read_text(v, a.created_at);
    default:
      return false;
  }
}

}  // namespace

std::optional<Account> decode_account_value(const nlohmann::json& value) {
  Account account;
  if (value.is_array()) {
    if (value.size() != fields.size()) return std::nullopt;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!read_field(i, value[i], account)) return std::nullopt;
    }
    return account;
  }
  if (!value.is_object()) return std::nullopt;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const nlohmann::json* member = find_member(value, fields[i].key);
    if (member == nullptr) {
      if (fields[i].required) return std::nullopt;
      continue;
    }
    // A duplicated key arrives as a discarded value, which no reader accepts.
    if (!read_field(i, *member, account)) return std::nullopt;
  }
  return account;
}

AccountResult<Account> decode_account(const AccountResponse& response) {
  if (response.status < 200 || response.status > 299) {
    return std::unexpected(map_account_error_response(response));
  }
  auto parsed = parse_reply_json(response.body);
  if (!parsed) return std::unexpected(bad_response_error());
  auto account = decode_account_value(*parsed);
  if (!account) return std::unexpected(bad_response_error());
  return std::move(*account);
}

}  // namespace qlm::qlmid
