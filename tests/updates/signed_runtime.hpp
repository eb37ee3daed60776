/*
 * Collects a library, extra files and paks through chained calls, then turns them into a manifest
 * whose sizes, digests, signatures and URLs are computed from those same bytes. Building the JSON
 * also places the files on the host, and publish() puts the resulting text on a channel. Three
 * kinds of message are signed: raw bytes for the library and extras, and a text statement for a
 * pak or the capability list.
 */
#pragma once
// Runtime manifests signed with the tests' runtime update key: the library, extra files and
// content paks with real bytes, published on an update host.
#include <sodium.h>

#include <cstdint>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/update_host.hpp"
#include "qlm-adopted-feed/fixture_keys.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::test {

inline std::string base64_of(const unsigned char* data, std::size_t size) {
  // The length from sodium counts the terminating zero, which is cut off below: a 64-byte
  // signature needs 89 characters here and returns 88.
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

inline std::string sign_with(const feed::fixture::FixtureKey& key, std::string_view message) {
  // 64 bytes is the fixed size of a detached Ed25519 signature, so the length output can be passed
  // as nullptr.
  unsigned char sig[64];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       key.secret_key.data());
  return base64_of(sig, sizeof sig);
}

inline std::string sign_runtime(std::string_view message) {
  return sign_with(feed::fixture::runtime_update_key(), message);
}

inline std::string sha256_hex(std::string_view bytes) {
  return feed::hex_lower(feed::sha256_digest(feed::as_bytes(bytes)));
}

struct RuntimeFileSpec {
  std::string name;  // extra: file name; pak: path below the game folder
  std::string bytes;
};

// A manifest whose files are on `host`, every signature made with the tests' key.
class SignedRuntime {
 public:
  SignedRuntime(fakes::UpdateHost& host, std::string library, std::string version = "1.0.0")
      : host_(host), library_(std::move(library)), version_(std::move(version)) {}

  SignedRuntime& extra(std::string name, std::string bytes) {
    extras_.push_back({std::move(name), std::move(bytes)});
    return *this;
  }
  SignedRuntime& pak(std::string path, std::string bytes) {
    paks_.push_back({std::move(path), std::move(bytes)});
    return *this;
  }
  // A capability list signed for `channel` (the channel it is published for, unless a test says
  // otherwise).
  SignedRuntime& capabilities(std::vector<std::string> names, std::string channel) {
    // Calling this with an empty list still sets the optional, so the manifest then carries a
    // signed capabilities object with no names; without the call the key is left out.
    capability_names_ = std::move(names);
    capability_channel_ = std::move(channel);
    return *this;
  }

  // The manifest as JSON; the files go onto the host.
  nlohmann::ordered_json json() const {
    // Const for the builder but not for the host: every call adds the files to host_ again.
    nlohmann::ordered_json m;
    m["version"] = version_;
    m["targetChangelist"] = 647472;
    m["size"] = library_.size();
    m["sha256"] = sha256_hex(library_);
    m["signature"] = sign_runtime(library_);
    m["url"] = host_.file_url(host_.add(library_));
    m["extraFiles"] = nlohmann::ordered_json::array();
    for (const auto& e : extras_)
      m["extraFiles"].push_back({{"name", e.name},
                                 {"size", e.bytes.size()},
                                 {"sha256", sha256_hex(e.bytes)},
                                 {"signature", sign_runtime(e.bytes)},
                                 {"url", host_.file_url(host_.add(e.bytes))}});
    m["contentPaks"] = nlohmann::ordered_json::array();
    for (const auto& p : paks_) {
      // A pak's signature covers its path, size and digest, not its bytes, so changing any of the
      // three invalidates it. For path "a.pak" with 3 bytes the text after the "v1" line is
      // "a.pak", "3" and the hex digest on separate lines, with no newline at the end.
      const std::string statement = "ASHVEIL_RUNTIME_CONTENT_PAK\nv1\n" + p.name + "\n" +
                                    std::to_string(p.bytes.size()) + "\n" + sha256_hex(p.bytes);
      m["contentPaks"].push_back({{"path", p.name},
                                  {"size", p.bytes.size()},
                                  {"sha256", sha256_hex(p.bytes)},
                                  {"signature", sign_runtime(statement)},
                                  {"url", host_.file_url(host_.add(p.bytes))}});
    }
    if (capability_names_) {
      // Ties the names to a channel, a build and this library's digest. The build is written out
      // here as well as in targetChangelist, so the two must change together. Names are joined by
      // commas in the order given, {"a","b"} ending the text with "a,b"; an empty list leaves it
      // ending in the newline after the digest.
      std::string text = "ASHVEIL_RUNTIME_CAPABILITIES\nv1\n" + capability_channel_ + "\n647472\n" +
                         sha256_hex(library_) + "\n";
      for (std::size_t i = 0; i < capability_names_->size(); ++i)
        text += (i ? "," : "") + (*capability_names_)[i];
      m["capabilities"] = {{"names", *capability_names_}, {"signature", sign_runtime(text)}};
    }
    return m;
  }

  // The channel here is independent of the one signed into the capability list, so a test can
  // publish on "stable" a list signed for another channel.
  void publish(const std::string& channel = "stable") const {
    host_.publish_runtime_manifest(channel, json().dump());
  }

 private:
  // Held by reference, so the host must outlive this builder.
  fakes::UpdateHost& host_;
  std::string library_;
  std::string version_;
  std::vector<RuntimeFileSpec> extras_;
  std::vector<RuntimeFileSpec> paks_;
  std::optional<std::vector<std::string>> capability_names_;
  std::string capability_channel_;
};

}  // namespace qlm::test
