/*
 * Parses numbers strictly: the whole text must match the form, and anything else gives none rather
 * than a partial value. Callers trim white space themselves if they want it ignored.
 */
#include "launch/game_settings/value_text.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace qlm::launch {
namespace {
bool digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Catches both empty text and a lone "+".
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (!digit(c)) return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before it can happen. With v at 1844674407370955161, a next digit of 5
    // just reaches the 64-bit maximum and passes, while 6 lowers the limit to 1844674407370955160
    // and is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<double> parse_decimal_number(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < text.size() && digit(text[i])) ++i, ++int_digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && digit(text[i])) ++i, ++frac_digits;
  }
  // One digit on either side of the point is enough, so "5." and ".5" pass while "." and "-" do
  // not.
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < text.size() && digit(text[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // from_chars takes no leading "+"; the grammar is already checked above.
  std::string_view body = text.front() == '+' ? text.substr(1) : text;
  double value = 0;
  const auto r = std::from_chars(body.data(), body.data() + body.size(), value);
  // A well-formed number can still be too large for a double, such as "1e999".
  if (r.ec == std::errc::result_out_of_range) return std::nullopt;
  if (r.ec != std::errc() || r.ptr != body.data() + body.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace qlm::launch
