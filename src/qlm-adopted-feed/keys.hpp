#pragma once
// The trusted Ed25519 key table: its entries, its one-time build with self-test, lookups by kind,
// id and channel, and strict signature verification.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qlm-adopted-feed/base64.hpp"
#include "qlm-adopted-feed/result.hpp"

namespace qlm::feed {

// Release channel codes.
using ChannelCode = std::uint8_t;
inline constexpr ChannelCode kChannelStable = 0;
inline constexpr ChannelCode kChannelBeta = 1;
inline constexpr ChannelCode kChannelDev = 2;

enum class KeyKind : std::uint8_t { Overlay = 0, Guard = 1, Cosign = 2, Approval = 3 };

using PublicKey = std::array<std::uint8_t, 32>;

struct TrustedKey {
  PublicKey public_key{};
  std::string key_id;
  std::vector<ChannelCode> channels;
  std::uint32_t epoch = 0;  // 0 makes the key unusable
  KeyKind kind = KeyKind::Overlay;
  bool maker = false;  // the launcher's maker owns it: exactly the Cosign and Approval keys
};

using KeyTable = std::vector<TrustedKey>;

// The process's table, built on first call from the built-in entries and never rebuilt; a failed
// build is kept and answered as its code (0 to 7). Safe to call from several threads at once.
const Result<KeyTable>& trusted_keys();

// The five built-in entries in table order, with the public values chosen at build time.
std::vector<TrustedKey> builtin_key_entries();

// The runtime update key of this build as its base64 text (the server runtime's files are signed
// with it); a setting of the build like the table's keys, decoded and checked by its users.
std::string_view runtime_update_key_text();

// validate_key_table, then every public key must be a valid, non-small-order point (else 7).
[[nodiscard]] Result<KeyTable> load_trusted_keys(std::span<const TrustedKey> entries);

// 255 or the first failure, 0 to 6.
FeedCode validate_key_table(std::span<const TrustedKey> entries);

// The entry of that kind and id (26), listing that channel (27), with a non-zero epoch (28).
[[nodiscard]] Result<const TrustedKey*> find_key(std::span<const TrustedKey> table, KeyKind kind,
                                                 std::string_view key_id, ChannelCode channel);

// Strict Ed25519: canonical S, neither R nor the key of small order; false on any failure.
bool verify_with_key(const TrustedKey& entry, std::span<const std::uint8_t> message,
                     const Signature& signature);

}  // namespace qlm::feed
