#pragma once
// Small helpers of the feed that the update controller, the base install and the download engine
// also call: hex text, digests, timestamps and SHA-256.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qlm-adopted-feed/result.hpp"

namespace qlm::feed {

using Bytes = std::vector<std::uint8_t>;
using Digest = std::array<std::uint8_t, 32>;

// Two lower-case hex digits per byte, high nibble first.
std::string hex_lower(std::span<const std::uint8_t> bytes);

// 32 bytes from exactly 64 hex digits of either case; else 25.
[[nodiscard]] Result<Digest> parse_hex32(std::string_view text);
// 32 bytes from exactly 64 digits of 0-9 and a-f only; upper case is 25.
[[nodiscard]] Result<Digest> parse_hex32_lower(std::string_view text);

// The decimal value of the first n (2, 3 or 4) bytes, or none when one is not an ASCII digit or
// the text is shorter than n.
std::optional<unsigned> parse_digits(std::string_view bytes, unsigned n);

// Days from 1970-01-01 to the given Gregorian date (negative before it).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

// Unix seconds of exactly "YYYY-MM-DDTHH:MM:SSZ" with a year of at least 1970; else 45.
[[nodiscard]] Result<std::int64_t> parse_timestamp(std::string_view text);

// One-shot SHA-256 of the whole input.
Digest sha256_digest(std::span<const std::uint8_t> bytes);

// The bytes of a text, for hashing and signing.
inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace qlm::feed
