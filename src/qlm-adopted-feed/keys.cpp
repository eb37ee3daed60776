/*
 * Checks a list of key entries, turns a passing list into the key table, looks keys up in it and
 * verifies signatures with them. Loading runs the plain table rules first and asks libsodium about
 * the curve points only when those hold. Lookup picks an entry by kind, id and channel, and the
 * caller hands that entry to the verification step. The libsodium start-up result is the one piece
 * of state kept here.
 */
#include "qlm-adopted-feed/keys.hpp"

#include <sodium.h>

#include <algorithm>

#include "qlm-adopted-feed/feed_code.hpp"
#include "qlm-adopted-feed/refused_keys.hpp"

namespace qlm::feed {
namespace {

bool is_key_id_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

bool valid_key_id(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), is_key_id_char);
}

bool has_channel(const TrustedKey& key, ChannelCode channel) {
  return std::find(key.channels.begin(), key.channels.end(), channel) != key.channels.end();
}

bool channels_distinct(const std::vector<ChannelCode>& channels) {
  for (std::size_t i = 0; i < channels.size(); ++i) {
    for (std::size_t j = i + 1; j < channels.size(); ++j) {
      if (channels[i] == channels[j]) return false;
    }
  }
  return true;
}

// The static local runs sodium_init once, even with several threads calling. It returns 1 when the
// library was already initialised, hence the test for >= 0; a failure is kept for the life of the
// process.
bool ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

FeedCode validate_key_table(std::span<const TrustedKey> entries) {
  const auto refused_keys = refused_public_keys();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TrustedKey& e = entries[i];
    if (!valid_key_id(e.key_id)) return code::kKeyBadId;
    if (std::find(kRefusedKeyIds.begin(), kRefusedKeyIds.end(), e.key_id) != kRefusedKeyIds.end()) {
      return code::kKeyRefused;
    }
    if (std::find(refused_keys.begin(), refused_keys.end(), e.public_key) != refused_keys.end()) {
      return code::kKeyRefused;
    }
    const bool publisher_kind = e.kind == KeyKind::Overlay || e.kind == KeyKind::Guard;
    // Equal flags are the error: an Overlay or Guard key must have maker false, a Cosign or
    // Approval key must have it true.
    if (e.maker == publisher_kind) return code::kKeyMakerMismatch;
    if (e.channels.empty() || e.channels.size() > 3 || !channels_distinct(e.channels)) {
      return code::kKeyBadChannels;
    }
    // An Overlay key for stable may list nothing else: {stable} and {beta, dev} pass, {stable,
    // beta} fails.
    if (e.kind == KeyKind::Overlay && has_channel(e, kChannelStable) && e.channels.size() != 1) {
      return code::kKeyBadChannels;
    }
    // Approval, and any kind above it, approves stable content only.
    if (static_cast<std::uint8_t>(e.kind) >= static_cast<std::uint8_t>(KeyKind::Approval) &&
        !(e.channels.size() == 1 && e.channels[0] == kChannelStable)) {
      return code::kKeyBadChannels;
    }
    // Only later entries are compared, so each pair is seen once. A repeat of entry 0 is reported
    // before the later entry's own fields are checked.
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      const TrustedKey& later = entries[j];
      if (later.key_id == e.key_id) return code::kKeyRepeatedId;
      if (later.public_key == e.public_key) {
        return later.kind == e.kind && later.maker != e.maker ? code::kKeyRepeatedPublicKeyMaker
                                                              : code::kKeyRepeatedPublicKey;
      }
    }
  }
  return code::kOk;
}

[[nodiscard]] Result<KeyTable> load_trusted_keys(std::span<const TrustedKey> entries) {
  const FeedCode valid = validate_key_table(entries);
  if (valid != code::kOk) return fail(valid);
  if (!ensure_sodium()) return fail(code::kKeyBadPoint);
  for (const TrustedKey& e : entries) {
    // A canonical point of the prime-order subgroup: every real public key is one, and this also
    // refuses the small-order points.
    if (crypto_core_ed25519_is_valid_point(e.public_key.data()) != 1) return fail(code::kKeyBadPoint);
  }
  return KeyTable(entries.begin(), entries.end());
}

// Returns a pointer into the caller's table, which must outlive it. The first entry with this kind
// and id decides the result; validated tables hold each id once, so no later entry could match.
[[nodiscard]] Result<const TrustedKey*> find_key(std::span<const TrustedKey> table, KeyKind kind,
                                                 std::string_view key_id, ChannelCode channel) {
  for (const TrustedKey& e : table) {
    if (e.kind != kind || e.key_id != key_id) continue;
    if (!has_channel(e, channel)) return fail(code::kKeyChannel);
    if (e.epoch == 0) return fail(code::kKeyEpoch);
    return &e;
  }
  return fail(code::kUnknownKey);
}

bool verify_with_key(const TrustedKey& entry, std::span<const std::uint8_t> message,
                     const Signature& signature) {
  // Without a working library the answer is false, the same as for a bad signature.
  if (!ensure_sodium()) return false;
  // libsodium's verification is the strict form: S below the group order, R and the key neither
  // non-canonical nor of small order, and the recomputed R compared byte for byte.
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                     entry.public_key.data()) == 0;
}

}  // namespace qlm::feed
