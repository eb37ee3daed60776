#pragma once
// The number forms of the game's settings files.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qlm::launch {

// An optional "+" then decimal digits only; none for anything else or past 64 bits.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text);
// A finite decimal floating-point number: optional sign, digits with an optional fraction, an
// optional exponent. No "inf", "nan", hexadecimal or white space.
std::optional<double> parse_decimal_number(std::string_view text);

}  // namespace qlm::launch
