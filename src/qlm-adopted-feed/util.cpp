/*
 * Converts between raw bytes and the fixed-width text forms of the feed, hex digests and UTC
 * timestamps, and computes SHA-256. The parsers answer a failure code or an empty optional, never
 * a partly read value, and no function keeps state between calls. parse_timestamp ties several
 * helpers together: it checks the layout, reads the numbers with parse_digits, bounds them and
 * converts the date through days_from_civil.
 */
#include "qlm-adopted-feed/util.hpp"

#include <openssl/evp.h>

#include <cstdlib>

#include "qlm-adopted-feed/feed_code.hpp"

namespace qlm::feed {
namespace {

int hex_value(char c, bool lower_only) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (!lower_only && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[nodiscard]] Result<Digest> parse_hex32_impl(std::string_view text, bool lower_only) {
  // Checked first because the loop reads up to index 63 without further bounds checks.
  if (text.size() != 64) return fail(code::kHex);
  Digest out{};
  for (std::size_t i = 0; i < 32; ++i) {
    const int hi = hex_value(text[2 * i], lower_only);
    const int lo = hex_value(text[2 * i + 1], lower_only);
    // hex_value answers -1 for a character it refuses, so both halves are tested before they are
    // combined; "1f" then gives 1 * 16 + 15 = 31.
    if (hi < 0 || lo < 0) return fail(code::kHex);
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

bool is_leap_year(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1 to 12 also gets 31, so callers check the month first.
unsigned last_day_of_month(unsigned year, unsigned month) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return is_leap_year(year) ? 29 : 28;
    default:
      return 31;
  }
}

}  // namespace

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.resize(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

[[nodiscard]] Result<Digest> parse_hex32(std::string_view text) { return parse_hex32_impl(text, false); }

[[nodiscard]] Result<Digest> parse_hex32_lower(std::string_view text) { return parse_hex32_impl(text, true); }

std::optional<unsigned> parse_digits(std::string_view bytes, unsigned n) {
  // At most four digits keeps the value at 9999 or below; bytes after the first n are ignored.
  if (n < 2 || n > 4 || bytes.size() < n) return std::nullopt;
  unsigned value = 0;
  for (unsigned i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// Counts years from March, which puts the leap day at the end of a year. For 1970-01-01, y is
// 1969, era 4, year_of_era 369, day_of_year 306 and day_of_era 135080, so 4 * 146097 + 135080 -
// 719468 = 0.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Floor division, so dates before year 0 stay on the right era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t day_of_year = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

[[nodiscard]] Result<std::int64_t> parse_timestamp(std::string_view text) {
  // The size test must stay first: the fixed indices and the substr calls below rely on it.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return fail(code::kTimestamp);
  }
  const auto year = parse_digits(text.substr(0, 4), 4);
  const auto month = parse_digits(text.substr(5, 2), 2);
  const auto day = parse_digits(text.substr(8, 2), 2);
  const auto hour = parse_digits(text.substr(11, 2), 2);
  const auto minute = parse_digits(text.substr(14, 2), 2);
  const auto second = parse_digits(text.substr(17, 2), 2);
  if (!year || !month || !day || !hour || !minute || !second) return fail(code::kTimestamp);
  if (*month < 1 || *month > 12) return fail(code::kTimestamp);
  if (*day < 1 || *day > last_day_of_month(*year, *month)) return fail(code::kTimestamp);
  // The year bound keeps the result from going negative; a leap second written as 60 is refused.
  if (*year < 1970 || *hour > 23 || *minute > 59 || *second > 59) return fail(code::kTimestamp);
  return days_from_civil(*year, *month, *day) * 86400 + std::int64_t{*hour} * 3600 +
         std::int64_t{*minute} * 60 + std::int64_t{*second};
}

Digest sha256_digest(std::span<const std::uint8_t> bytes) {
  Digest out{};
  unsigned int length = 0;
  // EVP_Digest only fails when the library cannot allocate; a digest we cannot compute must never
  // read as a match, so that ends the process rather than answering zeros.
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != out.size()) {
    std::abort();
  }
  return out;
}

}  // namespace qlm::feed
