#include "servers/game_server_errors.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "app/json_tree.hpp"
#include "servers/backend_replies.hpp"

namespace qlm::servers {
namespace {

using Row = std::pair<std::string_view, std::string_view>;
// Sorted by backend code for the binary search.
constexpr std::array<Row, 48> kTable{{
    {"ACCOUNT_DEACTIVATED", "CORE_ACCOUNT_DEACTIVATED"},
    {"AUTH_ACCOUNT_BANNED", "CORE_AUTH_BANNED"},
    {"AUTH_ACCOUNT_DISABLED", "CORE_AUTH_DISABLED"},
    {"AUTH_ACCOUNT_EXCLUDED", "CORE_AUTH_ACCOUNT_EXCLUDED"},
    {"AUTH_APPROVAL_PENDING", "CORE_AUTH_APPROVAL_PENDING"},
    {"AUTH_APPROVAL_REJECTED", "CORE_AUTH_APPROVAL_REJECTED"},
    {"AUTH_CODE_INVALID", "CORE_AUTH_CODE_INVALID"},
    {"AUTH_DISCORD_ACCOUNT_HAS_LINK", "CORE_AUTH_DISCORD_HAS_LINK"},
    {"AUTH_DISCORD_ALREADY_LINKED", "CORE_AUTH_DISCORD_ALREADY_LINKED"},
    {"AUTH_DISCORD_EMAIL_TAKEN", "CORE_AUTH_DISCORD_EMAIL_TAKEN"},
    {"AUTH_DISCORD_NOT_LINKED", "CORE_AUTH_DISCORD_NOT_LINKED_UNLINK"},
    {"AUTH_DISCORD_ONLY_LOGIN", "CORE_AUTH_DISCORD_ONLY_LOGIN"},
    {"AUTH_DISPLAY_NAME_TAKEN", "CORE_AUTH_USERNAME_TAKEN"},
    {"AUTH_EMAIL_TAKEN", "CORE_AUTH_EMAIL_TAKEN"},
    {"AUTH_EMAIL_UNAVAILABLE", "CORE_AUTH_EMAIL_UNAVAILABLE"},
    {"AUTH_EMAIL_UNVERIFIED", "CORE_AUTH_CHECK_EMAIL_CODE"},
    {"AUTH_GOOGLE_ACCOUNT_HAS_LINK", "CORE_AUTH_GOOGLE_HAS_LINK"},
    {"AUTH_GOOGLE_ALREADY_LINKED", "CORE_AUTH_GOOGLE_ALREADY_LINKED"},
    {"AUTH_GOOGLE_CANCELLED", "CORE_AUTH_GOOGLE_CANCELLED"},
    {"AUTH_GOOGLE_EMAIL_TAKEN", "CORE_AUTH_GOOGLE_EMAIL_TAKEN"},
    {"AUTH_GOOGLE_EMAIL_UNVERIFIED", "CORE_AUTH_GOOGLE_EMAIL_UNVERIFIED"},
    {"AUTH_GOOGLE_NOT_CONFIGURED", "CORE_AUTH_GOOGLE_NOT_CONFIGURED"},
    {"AUTH_GOOGLE_NOT_LINKED", "CORE_AUTH_GOOGLE_NOT_LINKED_UNLINK"},
    {"AUTH_GOOGLE_ONLY_LOGIN", "CORE_AUTH_GOOGLE_ONLY_LOGIN"},
    {"AUTH_INVALID_CREDENTIALS", "CORE_AUTH_INVALID_CREDENTIALS"},
    {"AUTH_RATE_LIMITED", "CORE_AUTH_TOO_MANY_ATTEMPTS"},
    {"AUTH_REFRESH_INVALID", "CORE_AUTH_SESSION_EXPIRED"},
    {"AUTH_TESTER_REQUIRED", "CORE_AUTH_TESTER_REQUIRED"},
    {"AUTH_UNAUTHORIZED", "CORE_AUTH_SESSION_EXPIRED"},
    {"AUTH_UNLINK_PASSWORD_INVALID", "CORE_AUTH_PASSWORD_INCORRECT"},
    {"AUTH_USERNAME_REQUIRED", "CORE_AUTH_USERNAME_REQUIRED"},
    {"CONSENT_AGE_REQUIRED", "CORE_AUTH_MIN_AGE"},
    {"CONSENT_REQUIRED", "CORE_AUTH_UPDATE_FOR_TERMS"},
    {"DELETION_CONFIRMATION_MISMATCH", "CORE_AUTH_DELETION_MISMATCH"},
    {"DELETION_HOLD_EXPIRED", "CORE_AUTH_CANNOT_RESTORE"},
    {"GAME_BUILD_UNSUPPORTED", "CORE_AUTH_BUILD_NOT_APPROVED"},
    {"GUARD_MANIFEST_MISMATCH", "CORE_AUTH_GUARD_MANIFEST_MISMATCH"},
    {"GUARD_MANIFEST_UNAVAILABLE", "CORE_AUTH_GUARD_NO_MANIFEST"},
    {"GUARD_REPORT_INVALID", "CORE_AUTH_GUARD_BAD_REPORT"},
    {"GUARD_REQUIRED", "CORE_AUTH_GUARD_NOT_VERIFIED"},
    {"GUARD_SEQUENCE_CONFLICT", "CORE_AUTH_GUARD_SEQUENCE"},
    {"GUARD_SESSION_INVALID", "CORE_AUTH_GUARD_BAD_SESSION"},
    {"GUARD_SIGNATURE_INVALID", "CORE_AUTH_GUARD_BAD_SIGNATURE"},
    {"HOST_GUARD_UNVERIFIED", "CORE_AUTH_GUARD_NOT_VERIFIED"},
    {"LAUNCHER_REPORT_REQUIRED", "CORE_AUTH_LAUNCHER_REPORT_REQUIRED"},
    {"LEGAL_VERSION_OUTDATED", "CORE_AUTH_UPDATE_FOR_TERMS"},
    {"OFFICIAL_PLAY_UNAVAILABLE", "CORE_SERVERS_OFFICIAL_UNAVAILABLE"},
    {"RUNTIME_BUILD_UNSUPPORTED", "CORE_AUTH_RUNTIME_NOT_APPROVED"},
}};
static_assert(std::is_sorted(kTable.begin(), kTable.end()));

app::CodedError coded(std::string_view code, const app::Details& details = {}) {
  return app::CodedError(code, details);
}

bool passable_code(std::string_view code) {
  if (code.empty() || code.size() > 64 || code.starts_with("CORE_")) return false;
  return std::all_of(code.begin(), code.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

const app::JsonNode* member(const app::JsonNode& object, std::string_view key) {
  if (object.kind != app::JsonNode::Kind::object) return nullptr;
  // The last of repeated members, as a generic value keeps it.
  const app::JsonNode* found = nullptr;
  for (const auto& [k, v] : object.members)
    if (k == key) found = &v;
  return found;
}

std::optional<UtcMinute> restriction_date(const app::JsonNode& error, std::string_view key) {
  const auto* value = member(error, key);
  if (!value || value->kind != app::JsonNode::Kind::string || !is_plausible_timestamp(value->text))
    return std::nullopt;
  return parse_rfc3339_utc(value->text);
}

std::string two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}
std::string day_text(const UtcMinute& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm), in 64 bits.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<std::string_view> launcher_code_for(std::string_view backend_code) noexcept {
  auto it = std::lower_bound(kTable.begin(), kTable.end(), backend_code,
                             [](const Row& row, std::string_view key) { return row.first < key; });
  if (it == kTable.end() || it->first != backend_code) return std::nullopt;
  return it->second;
}

bool is_plausible_timestamp(std::string_view text) noexcept {
  if (text.empty() || text.size() > 40 || text.find('T') == std::string_view::npos) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ':' || c == 'T' || c == 'Z';
  });
}

std::optional<UtcMinute> parse_rfc3339_utc(std::string_view s) {
  int year, month, day, hour, minute, second;
  if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, hour) || s[13] != ':' ||
      !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second)) {
    return std::nullopt;
  }
  std::size_t pos = 19;
  if (pos < s.size() && s[pos] == '.') {
    const std::size_t start = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == start) return std::nullopt;
  }
  int offset_minutes = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh, om;
    if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !digits(s, pos + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offset_minutes = (s[pos] == '-' ? -1 : 1) * (oh * 60 + om);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap) ||
      hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  const std::int64_t local =
      days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 1440 + hour * 60 +
      minute;
  const std::int64_t utc = local - offset_minutes;
  const std::int64_t utc_days = utc >= 0 ? utc / 1440 : -((-utc + 1439) / 1440);
  const std::int64_t in_day = utc - utc_days * 1440;
  std::int64_t y;
  unsigned m, d;
  civil_from_days(utc_days, y, m, d);
  // A date whose UTC form leaves the four-digit years is not a date we can show.
  if (y < 0 || y > 9999) return std::nullopt;
  return UtcMinute{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d),
                   static_cast<int>(in_day / 60), static_cast<int>(in_day % 60)};
}

std::vector<std::string_view> auth_error_codes() {
  std::vector<std::string_view> codes{"CORE_ACCOUNT_BANNED_PERMANENTLY", "CORE_ACCOUNT_DEACTIVATED",
                                      "CORE_ACCOUNT_DEACTIVATED_ON",     "CORE_ACCOUNT_SUSPENDED_UNTIL",
                                      "CORE_AUTH_SERVER_STATUS",         "CORE_AUTH_SERVER_STATUS_CODE"};
  for (const auto& row : kTable)
    if (std::find(codes.begin(), codes.end(), row.second) == codes.end()) codes.push_back(row.second);
  return codes;
}

std::optional<app::CodedError> map_account_restriction_error(std::string_view body) {
  auto tree =
      app::parse_json_tree(body, app::JsonTreeLimits{.max_depth = platform::kMaxJsonDepth, .kept_depth = 8});
  if (!tree) return std::nullopt;
  const auto* error = member(*tree, "error");
  if (!error || error->kind != app::JsonNode::Kind::object) return std::nullopt;
  const auto* code = member(*error, "code");
  if (!code || code->kind != app::JsonNode::Kind::string) return std::nullopt;
  if (code->text == "ACCOUNT_DEACTIVATED") {
    if (auto when = restriction_date(*error, "scheduledFor")) {
      return coded("CORE_ACCOUNT_DEACTIVATED_ON", {{"day", day_text(*when)}});
    }
    return coded("CORE_ACCOUNT_DEACTIVATED");
  }
  if (code->text == "AUTH_ACCOUNT_BANNED") {
    if (auto until = restriction_date(*error, "bannedUntil")) {
      return coded("CORE_ACCOUNT_SUSPENDED_UNTIL", {{"until", day_text(*until) + " " + two(until->hour) +
                                                                  ":" + two(until->minute) + " UTC"}});
    }
    const auto* permanent = member(*error, "permanent");
    if (permanent && permanent->kind == app::JsonNode::Kind::boolean && permanent->boolean) {
      return coded("CORE_ACCOUNT_BANNED_PERMANENTLY");
    }
  }
  return std::nullopt;
}

app::CodedError map_auth_error_code(long status, std::string_view body, std::string_view fallback) {
  if (auto restriction = map_account_restriction_error(body)) return *restriction;
  const std::string status_text = std::to_string(status);
  std::optional<std::string> code;
  if (auto envelope = read_error_envelope(body); envelope && envelope->error) code = envelope->error->code;
  if (code) {
    if (auto mapped = launcher_code_for(*code)) return coded(*mapped);
    if (passable_code(*code)) {
      return coded("CORE_AUTH_SERVER_STATUS_CODE",
                   {{"fallback", std::string(fallback)}, {"status", status_text}, {"code", *code}});
    }
  }
  return coded("CORE_AUTH_SERVER_STATUS", {{"fallback", std::string(fallback)}, {"status", status_text}});
}

}  // namespace qlm::servers
