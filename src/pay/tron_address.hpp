#pragma once
// TRON addresses: the base58check test of an address a player types, and the rules for the
// wallet a player may link (never the deposit address, never the token contract).
#include <string>
#include <string_view>

#include "pay/pay_error.hpp"

namespace qlm::pay {

// Shape, base58 decoding to 25 bytes with the 0x41 prefix, and the double SHA-256 checksum.
bool check_tron_address(std::string_view text);

// The address to link: trimmed of Unicode white space, at most 64 bytes, a valid TRON address,
// neither `deposit_address` nor the USDT token contract; else PAY_USDT_ADDRESS_INVALID.
[[nodiscard]] PayResult<std::string> normalize_usdt_address(std::string_view text,
                                                            std::string_view deposit_address);

inline constexpr std::string_view kUsdtAddressInvalid = "PAY_USDT_ADDRESS_INVALID";

}  // namespace qlm::pay
