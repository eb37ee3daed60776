/*
 * Checks payment fields that arrive as text and maps state words and package ids to fixed values.
 * The character tests compare ASCII ranges, so the locale has no effect on them. Where a check
 * indexes into the text, it tests the length first, and that order must stay. Only the cursor
 * check turns a failed form into an error; the other checks leave that to their callers.
 */
#include "pay/pay_values.hpp"

#include <array>
#include <utility>
#include "platform/rfc3339.hpp"

namespace qlm::pay {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool is_lower(char c) noexcept { return c >= 'a' && c <= 'z'; }
bool is_lower_hex(char c) noexcept { return is_digit(c) || (c >= 'a' && c <= 'f'); }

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
  // Byte 14 opens the third group and holds the version, byte 19 opens the fourth and holds the
  // variant; the size test above makes both indexes valid.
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

bool is_rfc3339_time(std::string_view t) noexcept { return platform::is_rfc3339_time(t); }

bool is_optional_rfc3339_time(const std::optional<std::string>& t) noexcept {
  return !t || is_rfc3339_time(*t);
}

bool is_usdt_amount(std::string_view t) noexcept {
  const auto dot = t.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 12) return false;
  // The first dot fixes the whole length: in "12.500000" it is at 2, so the size must be 2 + 7 =
  // 9.
  if (t.size() != dot + 7) return false;
  if (t[0] == '0' && dot != 1) return false;
  // A second dot fails here, because just the first one's position is skipped.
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

[[nodiscard]] PayResult<std::optional<std::string>> check_next_cursor(
    const std::optional<std::string>& cursor) {
  if (cursor && !is_cursor_form(*cursor)) return std::unexpected(bad_response());
  return cursor;
}

std::string normalize_state(std::string_view state, std::span<const std::string_view> known,
                            std::string_view fallback) {
  for (const auto word : known)
    if (word == state) return std::string(word);
  return std::string(fallback);
}

// Ids match whole, so "d1" gives none even though "d10" is listed.
std::optional<std::uint64_t> package_credits(std::string_view id) noexcept {
  static constexpr std::array<std::pair<std::string_view, std::uint64_t>, 6> kIds = {
      {{"d5", 5}, {"d10", 10}, {"d15", 15}, {"d30", 30}, {"d50", 50}, {"d100", 100}}};
  for (const auto& [name, credits] : kIds)
    if (name == id) return credits;
  return std::nullopt;
}

}  // namespace qlm::pay
