/*
 * Tests a typed TRON address down to its checksum and applies the rules for linking a wallet.
 * `normalize_usdt_address` trims first and runs `check_tron_address` on the trimmed text, which is
 * also what it returns.
 */
#include "pay/tron_address.hpp"

#include <sodium.h>

#include <array>
#include <vector>

#include "pay/pay_values.hpp"
#include "pay/store_views.hpp"
#include "text/unicode_space.hpp"

namespace qlm::pay {
namespace {

// A character's position is its digit value: '1' is 0 and 'z' is 57.
constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

}  // namespace

bool check_tron_address(std::string_view text) {
  // Has to stay ahead of the decoding, where the digit lookup has no branch for a character
  // outside the alphabet.
  if (!is_tron_address_shape(text)) return false;
  // Big-endian base58: multiply by 58 and add each digit, carrying towards the front.
  std::vector<unsigned char> bytes;
  for (char c : text) {
    unsigned carry = static_cast<unsigned>(kAlphabet.find(c));
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
      // For "z2" the bytes start as 39; then 57 * 58 + 1 = 3307 leaves EB and carries 0C to the
      // front.
      carry += static_cast<unsigned>(*it) * 58;
      *it = static_cast<unsigned char>(carry & 0xFF);
      carry >>= 8;
    }
    while (carry) {
      bytes.insert(bytes.begin(), static_cast<unsigned char>(carry & 0xFF));
      carry >>= 8;
    }
  }
  // Leading '1's are zero digits and add nothing to the number, so each gets its zero byte here.
  for (char c : text) {
    if (c != '1') break;
    bytes.insert(bytes.begin(), 0);
  }
  // 21 bytes of prefix and payload, then 4 of checksum.
  if (bytes.size() != 25 || bytes[0] != 0x41) return false;
  std::array<unsigned char, crypto_hash_sha256_BYTES> first{}, second{};
  crypto_hash_sha256(first.data(), bytes.data(), 21);
  crypto_hash_sha256(second.data(), first.data(), first.size());
  return std::equal(second.begin(), second.begin() + 4, bytes.begin() + 21);
}

[[nodiscard]] PayResult<std::string> normalize_usdt_address(std::string_view text,
                                                            std::string_view deposit_address) {
  const std::string_view trimmed = text::trim_unicode_space(text);
  if (trimmed.size() > 64 || !check_tron_address(trimmed) || trimmed == deposit_address ||
      trimmed == usdt_token_contract) {
    return std::unexpected(pay_error_message(kUsdtAddressInvalid));
  }
  return std::string(trimmed);
}

}  // namespace qlm::pay
