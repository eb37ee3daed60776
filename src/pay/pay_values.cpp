#include "pay/pay_values.hpp"

#include <array>
#include <utility>

namespace qlm::pay {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool is_lower(char c) noexcept { return c >= 'a' && c <= 'z'; }
bool is_lower_hex(char c) noexcept { return is_digit(c) || (c >= 'a' && c <= 'f'); }

bool digits(std::string_view text, std::size_t pos, std::size_t count, int& value) noexcept {
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (!is_digit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) noexcept {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[month - 1];
}

}  // namespace

bool is_uuid_form(std::string_view t) noexcept {
  if (t.size() != 36) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (t[i] != '-') return false;
    } else if (!is_lower_hex(t[i])) {
      return false;
    }
  }
  return t[14] >= '1' && t[14] <= '8' && (t[19] == '8' || t[19] == '9' || t[19] == 'a' || t[19] == 'b');
}

bool is_game_id_form(std::string_view t) noexcept {
  if (t.size() < 2 || t.size() > 32 || !is_lower(t[0])) return false;
  for (const char c : t)
    if (!is_lower(c) && !is_digit(c) && c != '-') return false;
  return true;
}

bool is_slug_id(std::string_view t) noexcept {
  if (t.empty() || t.size() > 32 || !is_lower(t[0])) return false;
  for (const char c : t)
    if (!is_lower(c) && !is_digit(c) && c != '_' && c != '-') return false;
  return true;
}

bool is_rfc3339_time(std::string_view t) noexcept {
  if (t.size() > 40 || t.size() < 20) return false;
  int year, month, day, hour, minute, second;
  if (!digits(t, 0, 4, year) || t[4] != '-' || !digits(t, 5, 2, month) || t[7] != '-' ||
      !digits(t, 8, 2, day))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  if (t[10] != 'T' && t[10] != 't') return false;
  if (!digits(t, 11, 2, hour) || t[13] != ':' || !digits(t, 14, 2, minute) || t[16] != ':' ||
      !digits(t, 17, 2, second))
    return false;
  if (hour > 23 || minute > 59 || second > 60) return false;
  std::size_t pos = 19;
  if (pos < t.size() && t[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    while (pos < t.size() && is_digit(t[pos])) ++pos;
    if (pos == start) return false;
  }
  if (pos >= t.size()) return false;
  if (t[pos] == 'Z' || t[pos] == 'z') return pos + 1 == t.size();
  if (t[pos] != '+' && t[pos] != '-') return false;
  int oh, om;
  if (!digits(t, pos + 1, 2, oh) || pos + 3 >= t.size() || t[pos + 3] != ':' || !digits(t, pos + 4, 2, om))
    return false;
  return oh <= 23 && om <= 59 && pos + 6 == t.size();
}

bool is_optional_rfc3339_time(const std::optional<std::string>& t) noexcept {
  return !t || is_rfc3339_time(*t);
}

bool is_usdt_amount(std::string_view t) noexcept {
  const auto dot = t.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 12) return false;
  if (t.size() != dot + 7) return false;
  if (t[0] == '0' && dot != 1) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (i != dot && !is_digit(t[i])) return false;
  return true;
}

bool is_tron_address_shape(std::string_view t) noexcept {
  static constexpr std::string_view kBase58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
  if (t.size() != 34 || t[0] != 'T') return false;
  for (const char c : t)
    if (kBase58.find(c) == std::string_view::npos) return false;
  return true;
}

bool is_cursor_form(std::string_view t) noexcept {
  if (t.empty() || t.size() > 128) return false;
  for (const char c : t)
    if (!is_lower(c) && !is_digit(c) && !(c >= 'A' && c <= 'Z') && c != '-' && c != '_') return false;
  return true;
}

PayResult<std::optional<std::string>> check_next_cursor(const std::optional<std::string>& cursor) {
  if (cursor && !is_cursor_form(*cursor)) return std::unexpected(bad_response());
  return cursor;
}

std::string normalize_state(std::string_view state, std::span<const std::string_view> known,
                            std::string_view fallback) {
  for (const auto word : known)
    if (word == state) return std::string(word);
  return std::string(fallback);
}

std::optional<std::uint64_t> package_credits(std::string_view id) noexcept {
  static constexpr std::array<std::pair<std::string_view, std::uint64_t>, 6> kIds = {
      {{"d5", 5}, {"d10", 10}, {"d15", 15}, {"d30", 30}, {"d50", 50}, {"d100", 100}}};
  for (const auto& [name, credits] : kIds)
    if (name == id) return credits;
  return std::nullopt;
}

}  // namespace qlm::pay
