#pragma once
// Minisign keys and signature files made from the tests' fixed seeds, as the launcher's update
// packages carry them: the public key file's text in base64 (the updater's setting) and the
// prehashed ("ED") or plain ("Ed") signature file of a package.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "qlm-adopted-feed/fixture_keys.hpp"
#include "updates/signed_runtime.hpp"

namespace qlm::test {

struct MinisignSigner {
  feed::fixture::FixtureKey key;
  std::array<std::uint8_t, 8> key_id{};

  explicit MinisignSigner(std::uint8_t seed, std::uint8_t id = 0x5A)
      : key(feed::fixture::key_from_seed_byte(seed)) {
    key_id.fill(id);
  }

  // The public key file's text, in base64.
  std::string public_key_setting() const {
    std::string raw = "Ed";
    raw.append(reinterpret_cast<const char*>(key_id.data()), key_id.size());
    raw.append(reinterpret_cast<const char*>(key.public_key.data()), key.public_key.size());
    const std::string file = "untrusted comment: minisign public key\n" + b64(raw) + "\n";
    return b64(file);
  }

  // The signature file of `message`, in base64 as an update endpoint hands it out.
  std::string sign(std::string_view message, bool prehashed = true,
                   std::string trusted = "timestamp:1\tfile:pkg") const {
    unsigned char sig[64];
    if (prehashed) {
      unsigned char digest[crypto_generichash_BYTES_MAX];
      crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), nullptr, 0);
      crypto_sign_detached(sig, nullptr, digest, sizeof digest, key.secret_key.data());
    } else {
      crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                           message.size(), key.secret_key.data());
    }
    std::string line = prehashed ? "ED" : "Ed";
    line.append(reinterpret_cast<const char*>(key_id.data()), key_id.size());
    line.append(reinterpret_cast<const char*>(sig), sizeof sig);
    std::string covered(reinterpret_cast<const char*>(sig), sizeof sig);
    covered += trusted;
    unsigned char global[64];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(covered.data()),
                         covered.size(), key.secret_key.data());
    const std::string file = "untrusted comment: signature from minisign secret key\n" + b64(line) +
                             "\ntrusted comment: " + trusted + "\n" +
                             b64(std::string(reinterpret_cast<const char*>(global), 64)) + "\n";
    return b64(file);
  }

  static std::string b64(std::string_view bytes) {
    return base64_of(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
};

}  // namespace qlm::test
