/*
 * Derives signing key pairs from fixed seeds, lists the public halves as table entries and makes
 * the signatures and base64 text the test documents carry. An accessor builds its pair on the
 * first call and then returns the same object, so a table entry and a signature made later in a
 * test agree. Ids and keys meet only in fixture_entries: sign takes a key and no id, which lets a
 * test name one key and sign with another. The refused, runtime update and stranger keys are not
 * in those entries.
 */
#pragma once
// Keys of the tests: fixed seeds whose public halves the test build of the library carries in its
// key table. Never the configured release keys.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qlm-adopted-feed/keys.hpp"

namespace qlm::feed::fixture {

struct FixtureKey {
  std::array<std::uint8_t, 32> seed{};
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, 64> secret_key{};
};

// The seed is the byte repeated 32 times and the derivation is deterministic, so each run yields
// the same pair.
inline FixtureKey key_from_seed_byte(std::uint8_t byte) {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure and calling it for each key is fine.
  if (sodium_init() < 0) std::abort();
  FixtureKey k;
  k.seed.fill(byte);
  crypto_sign_seed_keypair(k.public_key.data(), k.secret_key.data(), k.seed.data());
  return k;
}

inline const FixtureKey& guard_key() {
  // Initialised once, even with several threads, and alive until the program ends, so a fixture
  // may keep a pointer to the key.
  static const auto k = key_from_seed_byte(0x11);
  return k;
}
inline const FixtureKey& overlay_stable_key() {
  static const auto k = key_from_seed_byte(0x22);
  return k;
}
inline const FixtureKey& overlay_dev_key() {
  static const auto k = key_from_seed_byte(0x33);
  return k;
}
inline const FixtureKey& cosign_key() {
  static const auto k = key_from_seed_byte(0x44);
  return k;
}
inline const FixtureKey& approval_key() {
  static const auto k = key_from_seed_byte(0x55);
  return k;
}
inline const FixtureKey& refused_key_1() {
  static const auto k = key_from_seed_byte(0x66);
  return k;
}
inline const FixtureKey& refused_key_2() {
  static const auto k = key_from_seed_byte(0x77);
  return k;
}
// The runtime update key of test builds.
inline const FixtureKey& runtime_update_key() {
  static const auto k = key_from_seed_byte(0x88);
  return k;
}
// A key the table never holds.
inline const FixtureKey& stranger_key() {
  static const auto k = key_from_seed_byte(0x99);
  return k;
}

inline constexpr std::string_view kGuardId = "ashveil-guard-2026-10";
inline constexpr std::string_view kOverlayStableId = "ashveil-overlay-stable-2026-12";
inline constexpr std::string_view kOverlayDevId = "ashveil-overlay-dev-2026-12";
inline constexpr std::string_view kCosignId = "qlm-cosign-2026-12";
inline constexpr std::string_view kApprovalId = "qlm-cosign-2026-12-auto-approval";

// The five entries of the product's table, with the fixture's public keys.
inline std::vector<TrustedKey> fixture_entries() {
  using enum KeyKind;
  // Keep the guard entry first: guard_test.cpp edits entry 0 when it makes the guard share the
  // overlay signer's id or key.
  return {
      {guard_key().public_key, std::string(kGuardId), {0, 1, 2}, 1, Guard, false},
      {overlay_stable_key().public_key, std::string(kOverlayStableId), {0}, 1, Overlay, false},
      {overlay_dev_key().public_key, std::string(kOverlayDevId), {2, 1}, 1, Overlay, false},
      {cosign_key().public_key, std::string(kCosignId), {0, 1, 2}, 1, Cosign, true},
      {approval_key().public_key, std::string(kApprovalId), {0}, 1, Approval, true},
  };
}

// Signs exactly the bytes given and adds no prefix; a caller whose statement has one must put it
// into message.
inline Signature sign(const FixtureKey& key, std::string_view message) {
  Signature sig{};
  crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), key.secret_key.data());
  return sig;
}

inline std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating zero
  return out;
}

// Encodes the raw signature bytes: 64 bytes become 88 characters, padding included.
inline std::string base64(const Signature& sig) {
  return base64(std::string_view(reinterpret_cast<const char*>(sig.data()), sig.size()));
}

}  // namespace qlm::feed::fixture
