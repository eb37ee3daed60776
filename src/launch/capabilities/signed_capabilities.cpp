/*
 * Checks a capability list in two independent steps: its signature over a rebuilt text, then the
 * installed library's digest against the manifest's. The first step tests the form of the names
 * before it decodes the signature and runs the Ed25519 check. Each refusal returns the same empty
 * list, so a caller cannot tell the reasons apart.
 */
#include "launch/capabilities/signed_capabilities.hpp"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <memory>

namespace qlm::launch {
namespace {

bool is_name_byte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// The allowed bytes exclude the comma and the line feed that the signed text uses as separators.
// The joined names can therefore be split in one way only: "a,b" is two names, never one.
bool well_formed(const std::vector<std::string>& names) {
  if (names.empty() || names.size() > kMaxCapabilityNames) return false;
  return std::all_of(names.begin(), names.end(), [](const std::string& n) {
    return !n.empty() && n.size() <= kMaxCapabilityNameBytes && std::all_of(n.begin(), n.end(), is_name_byte);
  });
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<std::array<std::uint8_t, 64>> decode_signature(std::string_view text) {
  // Room for any text that could decode to 64 bytes and a little more, so a longer one fails.
  std::array<std::uint8_t, 96> bytes{};
  std::size_t length = 0;
  // 128 characters decode to at most 96 bytes, the size of the buffer. A 64-byte signature takes
  // 88 characters with its padding.
  if (text.size() > 128) return std::nullopt;
  // With no ignore set and no end pointer, libsodium fails on white space or trailing characters
  // instead of stopping early. A valid text of 65 bytes still decodes, hence the separate length
  // test.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != 64)
    return std::nullopt;
  std::array<std::uint8_t, 64> out{};
  std::copy_n(bytes.begin(), 64, out.begin());
  return out;
}

bool verify_ed25519(const RuntimePublicKey& key, const std::array<std::uint8_t, 64>& signature,
                    std::string_view message) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 hashes the message itself, so OpenSSL needs a null digest here and the one-shot verify
  // call below.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // The result can also be negative on an error, so only exactly 1 counts as verified.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace

std::string capability_signed_text(std::string_view channel, std::uint32_t build,
                                   std::string_view manifest_sha256, const std::vector<std::string>& names) {
  std::string text = "ASHVEIL_RUNTIME_CAPABILITIES\nv1\n";
  text.append(channel);
  text += '\n';
  text += std::to_string(build);
  text += '\n';
  for (char c : manifest_sha256) text += ascii_lower(c);
  text += '\n';
  // The names keep their given order and no line feed follows them; reordering them or adding one
  // would change the signed bytes and fail verification.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) text += ',';
    text += names[i];
  }
  return text;
}

std::vector<std::string> verify_runtime_capabilities(const std::optional<RuntimeCapabilities>& list,
                                                     std::string_view channel, std::uint32_t build,
                                                     std::string_view manifest_sha256,
                                                     const RuntimePublicKey& key) {
  if (!list || !well_formed(list->names)) return {};
  const auto signature = decode_signature(list->signature);
  if (!signature) return {};
  if (!verify_ed25519(key, *signature, capability_signed_text(channel, build, manifest_sha256, list->names)))
    return {};
  return list->names;
}

std::vector<std::string> capabilities_for_channel(std::vector<std::string> names,
                                                  std::string_view manifest_sha256,
                                                  const std::optional<std::string>& installed_sha256) {
  // Equal lengths are required before the loop, which indexes both digests by the manifest's
  // length.
  if (!installed_sha256 || installed_sha256->size() != manifest_sha256.size()) return {};
  for (std::size_t i = 0; i < manifest_sha256.size(); ++i)
    if (ascii_lower((*installed_sha256)[i]) != ascii_lower(manifest_sha256[i])) return {};
  return names;
}

}  // namespace qlm::launch
