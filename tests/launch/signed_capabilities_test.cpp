/*
 * Checks that a list of capability names is accepted when its form and signature are right, and
 * handed on when the installed library has the expected digest. A Signer makes a fresh key pair
 * and signs the text that capability_signed_text builds from channel, build, digest and names.
 * verify_runtime_capabilities then gets the list with the same or a changed input, and a refusal
 * shows as an empty result.
 */
#include "launch/capabilities/signed_capabilities.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include "launch/game_settings/capability.hpp"

namespace qlm::launch {
namespace {

// Mixed case, so the tests also cover digests that differ in case alone.
const std::string kDigest = "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789";

struct Signer {
  RuntimePublicKey public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
  // sodium_init gives 1 when the library was already set up, as it is for a second Signer, so
  // success is zero or more.
  Signer() {
    EXPECT_EQ(sodium_init() >= 0, true);
    crypto_sign_keypair(public_key.data(), secret.data());
  }
  // keep is how many signature bytes are encoded and must not pass 64, for which out is sized. All
  // 64 give 88 characters ending in two padding signs; 63 give 84 with none.
  std::string sign(const std::string& text, std::size_t keep = 64) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         secret.data());
    char out[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(out, sizeof out, sig, keep, sodium_base64_VARIANT_ORIGINAL);
    return out;
  }
  RuntimeCapabilities list(std::vector<std::string> names, const std::string& channel = "stable") const {
    // Built before names is moved from in the return.
    const auto text = capability_signed_text(channel, kGameBuild, kDigest, names);
    return {std::move(names), sign(text)};
  }
};

TEST(SignedCapabilities, TheSignedTextIsFixed) {
  EXPECT_EQ(capability_signed_text("beta", 647472, "AB12", {"dx12", "dlss"}),
            "ASHVEIL_RUNTIME_CAPABILITIES\nv1\nbeta\n647472\nab12\ndx12,dlss");
}

TEST(SignedCapabilities, OnlyAWellFormedListWithItsSignatureIsKept) {
  const Signer signer;
  const auto verify = [&](const std::optional<RuntimeCapabilities>& list,
                          const std::string& channel = "stable") {
    return verify_runtime_capabilities(list, channel, kGameBuild, kDigest, signer.public_key);
  };
  const std::vector<std::string> good{"dx12", "dlss", "frame-gen2", "dlss"};
  EXPECT_EQ(verify(signer.list(good)), good);  // order and repeats kept

  std::vector<std::string> many(33, "dx12");
  auto reordered = signer.list({"dx12", "dlss"});
  // Both names are still valid ones; the signature covers their order.
  std::swap(reordered.names[0], reordered.names[1]);
  auto short_sig = signer.list({"dx12"});
  short_sig.signature = signer.sign(capability_signed_text("stable", kGameBuild, kDigest, {"dx12"}), 63);
  auto unpadded = signer.list({"dx12"});
  unpadded.signature.pop_back();
  struct Case {
    const char* name;
    std::optional<RuntimeCapabilities> list;
    std::string channel = "stable";
  } refused[] = {
      {"no list", std::nullopt},
      {"no names", signer.list({})},
      {"33 names", signer.list(many)},
      {"a name of 33 bytes", signer.list({std::string(33, 'a')})},
      {"an upper-case letter", signer.list({"DX12"})},
      {"an underscore", signer.list({"frame_gen"})},
      {"an empty name", signer.list({"dx12", ""})},
      {"names in another order", reordered},
      {"signed for another channel", signer.list({"dx12"}), "beta"},
      {"63 signature bytes", short_sig},
      {"a signature without its padding", unpadded},
      {"a signature that is not base64", RuntimeCapabilities{{"dx12"}, "not base64!"}},
  };
  // The ill-formed name lists carry a genuine signature over their own names, so it is their form
  // that gets them refused.
  for (const auto& c : refused) EXPECT_TRUE(verify(c.list, c.channel).empty()) << c.name;

  // Another key refuses the same list.
  const Signer other;
  EXPECT_TRUE(verify_runtime_capabilities(signer.list(good), "stable", kGameBuild, kDigest, other.public_key)
                  .empty());
}

TEST(SignedCapabilities, TheInstalledLibraryMustBeTheManifestsOne) {
  // One repeat and one name, hdr, that normalize_capability_names drops below;
  // capabilities_for_channel hands the list on unchanged.
  const std::vector<std::string> names{"dlss", "dx12", "dlss", "hdr"};
  std::string lower = kDigest;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(capabilities_for_channel(names, kDigest, lower), names);
  EXPECT_TRUE(capabilities_for_channel(names, kDigest, std::nullopt).empty());
  EXPECT_TRUE(capabilities_for_channel(names, kDigest, lower.substr(1)).empty());
  // One changed digit, here a to 0, is enough for a refusal.
  lower[0] = lower[0] == '0' ? '1' : '0';
  EXPECT_TRUE(capabilities_for_channel(names, kDigest, lower).empty());
  // What the play flow then does with them.
  EXPECT_EQ(normalize_capability_names(names), (CapabilityList{Capability::dx12, Capability::dlss}));
}

}  // namespace
}  // namespace qlm::launch
