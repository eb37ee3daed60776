#pragma once
// Minisign signatures, as the launcher's update packages carry them: the public key (the text of
// a minisign public key file, that text in base64 as the updater's setting holds it, or the bare
// key line) and the check of a signature file over a message. Strict Ed25519 (libsodium).
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace qlm::platform {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

[[nodiscard]] std::expected<MinisignKey, std::string> parse_minisign_public_key(std::string_view text);

// `signature` is the text of a .minisig file (or that text in base64). The key ids must match;
// the signature ("Ed": over the message; "ED": over its BLAKE2b-512) and the global signature
// over the signature and the trusted comment must both verify. The error says which step failed.
[[nodiscard]] std::expected<void, std::string> verify_minisign(const MinisignKey& key,
                                                               std::string_view signature,
                                                               std::span<const std::uint8_t> message);

}  // namespace qlm::platform
