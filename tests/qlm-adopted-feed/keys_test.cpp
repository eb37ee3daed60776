/*
 * Checks a table of public keys at three stages (validation of its entries, loading with a check
 * of the curve points, lookup by kind, id and channel) and then the verification of Ed25519
 * signatures under a single key. The table tests change a copy of the fixture entries and compare
 * a numeric code, where 255 stands for acceptance. Some signature tests build values that satisfy
 * the plain curve equation, confirm that with OpenSSL or libsodium, and still expect
 * verify_with_key to refuse them. The last tests read the shared table that trusted_keys hands
 * out.
 */
#include "qlm-adopted-feed/keys.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <functional>
#include <thread>

#include "fixture_keys.hpp"
#include "qlm-adopted-feed/feed_code.hpp"
#include "qlm-adopted-feed/refused_keys.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::feed {
namespace {

using fixture::fixture_entries;

// The parse result is dereferenced unchecked, so the text must be one that parse_hex32 accepts;
// the callers here pass literals of 64 hex digits.
PublicKey key_hex(std::string_view hex) { return *parse_hex32(hex); }

// Splits 128 hex digits at digit 64, because parse_hex32 yields 32 bytes at a time: the first half
// becomes R in bytes 0 to 31, the second S in bytes 32 to 63.
Signature sig_hex(std::string_view hex) {
  Signature s{};
  auto a = parse_hex32(hex.substr(0, 64));
  auto b = parse_hex32(hex.substr(64));
  std::memcpy(s.data(), a->data(), 32);
  std::memcpy(s.data() + 32, b->data(), 32);
  return s;
}

// Wraps a bare public key in an otherwise fixed entry, so that results of verify_with_key differ
// only through the key, the message and the signature.
TrustedKey key_of(const PublicKey& pk) { return TrustedKey{pk, "k", {0}, 1, KeyKind::Guard, false}; }

// Plain RFC 8032 verification, without the strict rules on small-order points.
bool plain_verify(const PublicKey& pk, std::span<const std::uint8_t> message, const Signature& sig) {
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pk.data(), pk.size());
  if (key == nullptr) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Ed25519 does its own hashing, so OpenSSL wants no digest type here. Both calls are compared
  // with 1 because failure can be 0 or a negative number, and the second runs only if the first
  // succeeded.
  bool ok = EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
            EVP_DigestVerify(ctx, sig.data(), sig.size(), message.data(), message.size()) == 1;
  // The result is already held in ok, so both objects are released whether or not the signature
  // matched.
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

// Entries are addressed by position: 0 is the guard key, 1 the overlay key for stable, 2 the
// overlay key for dev and beta, 3 the cosign key and 4 the approval key. A new order in the
// fixture would make these cases edit the wrong entries.
TEST(FeedKeyTable, ValidationTable) {
  struct Case {
    const char* what;
    std::function<void(std::vector<TrustedKey>&)> change;
    FeedCode expected;
  };
  const PublicKey identity = key_hex("0100000000000000000000000000000000000000000000000000000000000000");
  const Case cases[] = {
      {"the product table", [](auto&) {}, 255},
      {"empty id", [](auto& e) { e[0].key_id = ""; }, 0},
      {"id of 65 characters", [](auto& e) { e[0].key_id = std::string(65, 'a'); }, 0},
      {"id of 64 characters", [](auto& e) { e[0].key_id = std::string(64, 'a'); }, 255},
      {"id with a space", [](auto& e) { e[1].key_id = "a b"; }, 0},
      {"id with a solidus", [](auto& e) { e[1].key_id = "a/b"; }, 0},
      {"refused id", [](auto& e) { e[0].key_id = "guard-2026-10"; }, 6},
      {"second refused id", [](auto& e) { e[2].key_id = "runtime-2026-01"; }, 6},
      {"refused key", [](auto& e) { e[3].public_key = refused_public_keys()[0]; }, 6},
      {"second refused key", [](auto& e) { e[0].public_key = refused_public_keys()[1]; }, 6},
      {"cosign key without maker", [](auto& e) { e[3].maker = false; }, 4},
      {"overlay key with maker", [](auto& e) { e[1].maker = true; }, 4},
      {"unknown kind without maker", [](auto& e) { e[0].kind = static_cast<KeyKind>(9); }, 4},
      {"no channel", [](auto& e) { e[0].channels = {}; }, 5},
      {"four channels",
       [](auto& e) {
         e[0].channels = {0, 1, 2, 0};
       },
       5},
      {"repeated channel",
       [](auto& e) {
         // The length is fine here, so the repeat alone causes the 5.
         e[0].channels = {1, 1};
       },
       5},
      {"overlay stable and dev",
       [](auto& e) {
         // An overlay key may not serve stable together with dev, while beta and dev may share
         // one, as the next case shows.
         e[1].channels = {0, 2};
       },
       5},
      {"overlay beta and dev",
       [](auto& e) {
         e[2].channels = {1, 2};
       },
       255},
      {"approval for beta", [](auto& e) { e[4].channels = {1}; }, 5},
      {"approval for stable and beta",
       [](auto& e) {
         e[4].channels = {0, 1};
       },
       5},
      {"kind above approval for beta",
       [](auto& e) {
         // Entry 4 keeps its maker flag, so the maker rule (4) is passed and the channel rule
         // decides: this kind is held to the same channels as an approval key.
         e[4].kind = static_cast<KeyKind>(7);
         e[4].channels = {1};
       },
       5},
      {"guard for beta only", [](auto& e) { e[0].channels = {1}; }, 255},
      {"repeated id", [](auto& e) { e[4].key_id = e[1].key_id; }, 1},
      {"repeated key, other kind", [](auto& e) { e[4].public_key = e[3].public_key; }, 2},
      {"repeated key, same kind and maker", [](auto& e) { e[2].public_key = e[1].public_key; }, 2},
      {"first failing entry decides",
       [](auto& e) {
         // The repeat is found when entry 1 is visited, by comparing it with the later entry 4.
         // Were it reported at the second occurrence, entry 3 would fail first and the result
         // would be 4.
         e[4].key_id = e[1].key_id;  // 1 at entry 1
         e[3].maker = false;         // 4 at entry 3
       },
       1},
      {"bad id before a repeat",
       [](auto& e) {
         // Entry 0 fails on its id before entry 1 is reached, so the repeat shared by entries 1
         // and 2 does not show.
         e[2].key_id = e[1].key_id;
         e[0].key_id = "";
       },
       0},
      {"small-order key passes validation", [=](auto& e) { e[0].public_key = identity; }, 255},
  };
  for (const auto& c : cases) {
    // A new copy for each case keeps one change from leaking into the next.
    auto entries = fixture_entries();
    c.change(entries);
    EXPECT_EQ(validate_key_table(entries), c.expected) << c.what;
  }
}

TEST(FeedKeyTable, SameKeySameKindOtherMakerIs3) {
  // Checked on two entries alone so that the maker rule of each entry is not what fails.
  auto entries = fixture_entries();
  std::vector<TrustedKey> pair = {entries[1], entries[1]};
  // A different id keeps the repeated-id code 1 out of the result.
  pair[1].key_id = "other";
  // An overlay entry with maker set would give 4 by itself, but the shared key is noticed while
  // the first entry is checked, so 3 is returned before the second entry gets its turn.
  pair[1].maker = true;
  EXPECT_EQ(validate_key_table(pair), 3);
  // With equal maker flags the same shared key gives 2, so the flag is all that separates the two
  // codes.
  pair[1].maker = false;
  EXPECT_EQ(validate_key_table(pair), 2);
}

// Loading goes beyond validation: the identity key that passes the validation table with 255 is
// refused here with 7, because loading also looks at the point the bytes encode.
TEST(FeedKeyTable, LoadRefusesKeysThatAreNotUsablePoints) {
  auto entries = fixture_entries();
  EXPECT_TRUE(load_trusted_keys(entries));
  const char* bad[] = {
      "0100000000000000000000000000000000000000000000000000000000000000",  // identity, small order
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // order 2
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",  // order 8
      "0200000000000000000000000000000000000000000000000000000000000000",  // not on the curve
  };
  for (const char* hex : bad) {
    auto changed = entries;
    changed[2].public_key = key_hex(hex);
    auto r = load_trusted_keys(changed);
    // This must be an ASSERT, since the next line reads the error of a result that has to be a
    // failure.
    ASSERT_FALSE(r) << hex;
    EXPECT_EQ(r.error(), 7) << hex;
  }
  // A fault in the entry itself keeps its validation code when it comes through the loader.
  entries[0].key_id = "";
  EXPECT_EQ(load_trusted_keys(entries).error(), 0);
}

TEST(FeedKeyTable, FindKeyByKindIdAndChannel) {
  auto table = fixture_entries();
  // This entry lists all three channels and matches by kind and id, so the 28 expected for it
  // below can only come from the 0 in its fourth field.
  table.push_back({fixture::stranger_key().public_key, "retired", {0, 1, 2}, 0, KeyKind::Guard, false});
  auto found = find_key(table, KeyKind::Overlay, fixture::kOverlayStableId, kChannelStable);
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)->key_id, fixture::kOverlayStableId);
  // Kind and id match but beta is not among the entry's channels, which gives 27 rather than the
  // 26 for no match.
  EXPECT_EQ(find_key(table, KeyKind::Overlay, fixture::kOverlayStableId, kChannelBeta).error(), 27);
  // The id exists, but under another kind, and that counts as not found.
  EXPECT_EQ(find_key(table, KeyKind::Overlay, fixture::kCosignId, kChannelStable).error(), 26);
  // Ids are compared with regard to case.
  EXPECT_EQ(find_key(table, KeyKind::Overlay, "ASHVEIL-OVERLAY-STABLE-2026-12", kChannelStable).error(), 26);
  EXPECT_EQ(find_key(table, KeyKind::Guard, "retired", kChannelDev).error(), 28);
  EXPECT_EQ(find_key(table, KeyKind::Approval, fixture::kApprovalId, kChannelBeta).error(), 27);
  EXPECT_TRUE(find_key(table, KeyKind::Overlay, fixture::kOverlayDevId, kChannelBeta));
}

// Runs published Ed25519 vectors: the seed must give the listed public key, the listed signature
// must verify, and a changed signature or message must not.
TEST(FeedEd25519, Rfc8032Vectors) {
  struct Vector {
    const char* secret;
    const char* public_key;
    const char* message;
    const char* signature;
  };
  const Vector vectors[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf"
       "5f0595bbe24"
       "655141438e7a100b"},
      {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2"
       "eaeb4302aeeb0"
       "0d291612bb0c00"},
      {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
       "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c1"
       "5e9716ed28dc0"
       "27beceea1ec40a"},
  };
  for (const auto& v : vectors) {
    const PublicKey seed = key_hex(v.secret);
    PublicKey pk{};
    std::uint8_t sk[64];
    // libsodium expands the 32-byte seed into a 64-byte secret key; only the public half of the
    // pair is compared.
    crypto_sign_seed_keypair(pk.data(), sk, seed.data());
    EXPECT_EQ(hex_lower(pk), v.public_key);
    Bytes message;
    // Takes two hex digits per step, so "af82" becomes the bytes 0xaf and 0x82. An odd number of
    // digits would step past the terminating zero.
    for (std::size_t i = 0; v.message[i] != 0; i += 2) {
      message.push_back(static_cast<std::uint8_t>(std::stoi(std::string(v.message + i, 2), nullptr, 16)));
    }
    const Signature sig = sig_hex(v.signature);
    EXPECT_TRUE(verify_with_key(key_of(key_hex(v.public_key)), message, sig)) << v.public_key;
    Signature flipped = sig;
    // Byte 5 lies in the R half, so S stays as it was.
    flipped[5] ^= 0x01;
    EXPECT_FALSE(verify_with_key(key_of(key_hex(v.public_key)), message, flipped));
    Bytes other = message;
    other.push_back(0);
    EXPECT_FALSE(verify_with_key(key_of(key_hex(v.public_key)), other, sig));
  }
}

// Supplies the two scalars needed to craft signatures by hand: the secret scalar of the fixture
// key and the challenge for a chosen R and A.
class StrictEd25519 : public ::testing::Test {
 protected:
  const fixture::FixtureKey& key = fixture::overlay_stable_key();
  const Bytes message{'h', 'e', 'l', 'l', 'o'};
  const PublicKey identity = key_hex("0100000000000000000000000000000000000000000000000000000000000000");

  // The scalar a of the fixture key, reduced modulo the group order.
  std::array<std::uint8_t, 32> secret_scalar() const {
    std::uint8_t h[64];
    crypto_hash_sha512(h, key.seed.data(), key.seed.size());
    // Standard Ed25519 clamping of the lower hash half: the low three bits are cleared to make a
    // multiple of 8, then bit 255 is cleared and bit 254 set.
    h[0] &= 248;
    h[31] &= 127;
    h[31] |= 64;
    // The reduction reads 64 little-endian bytes, so the 32-byte scalar is extended with zeros,
    // which leaves its value unchanged.
    std::uint8_t wide[64] = {};
    std::memcpy(wide, h, 32);
    std::array<std::uint8_t, 32> a{};
    crypto_core_ed25519_scalar_reduce(a.data(), wide);
    return a;
  }

  // k = SHA-512(R, A, M) mod L.
  std::array<std::uint8_t, 32> challenge(const PublicKey& r, const PublicKey& a) const {
    crypto_hash_sha512_state st;
    // The order R, A, message is fixed by Ed25519; any other order gives a different k and the
    // crafted signatures would no longer satisfy the equation.
    crypto_hash_sha512_init(&st);
    crypto_hash_sha512_update(&st, r.data(), r.size());
    crypto_hash_sha512_update(&st, a.data(), a.size());
    crypto_hash_sha512_update(&st, message.data(), message.size());
    std::uint8_t wide[64];
    crypto_hash_sha512_final(&st, wide);
    std::array<std::uint8_t, 32> k{};
    crypto_core_ed25519_scalar_reduce(k.data(), wide);
    return k;
  }
};

TEST_F(StrictEd25519, SmallOrderRIsRefusedWhereThePlainEquationHolds) {
  // R = identity and S = k·a make S·B − k·A the identity, which encodes as R.
  Signature sig{};
  std::memcpy(sig.data(), identity.data(), 32);
  // R is part of the hash, so it has to be chosen before k can be computed.
  const auto k = challenge(identity, key.public_key);
  const auto a = secret_scalar();
  crypto_core_ed25519_scalar_mul(sig.data() + 32, k.data(), a.data());
  // Proves that the equation holds, so the refusal on the next line comes from the rule on
  // small-order points and not from a badly built signature.
  EXPECT_TRUE(plain_verify(key.public_key, message, sig));
  EXPECT_FALSE(verify_with_key(key_of(key.public_key), message, sig));
}

TEST_F(StrictEd25519, SmallOrderKeyIsRefusedWhereThePlainEquationHolds) {
  // A = R = identity and S = 0 satisfy the equation for every message.
  Signature sig{};
  // A leading 1 followed by zeros is the little-endian encoding of the identity, and the remaining
  // zeros give S = 0.
  sig[0] = 1;
  EXPECT_TRUE(plain_verify(identity, message, sig));
  EXPECT_FALSE(verify_with_key(key_of(identity), message, sig));
}

TEST_F(StrictEd25519, NonCanonicalSIsRefused) {
  Signature sig =
      fixture::sign(key, std::string_view(reinterpret_cast<const char*>(message.data()), message.size()));
  ASSERT_TRUE(verify_with_key(key_of(key.public_key), message, sig));
  // S + L is the same scalar modulo L, so the equation still holds for it.
  static constexpr std::uint8_t kOrder[32] = {
      0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  Signature high = sig;
  unsigned carry = 0;
  for (int i = 0; i < 32; ++i) {
    // Adds byte by byte from the lowest end, passing the carry on: 0x20 + 0xed = 0x10d stores 0x0d
    // and carries 1.
    const unsigned v = high[32 + i] + kOrder[i] + carry;
    high[32 + i] = static_cast<std::uint8_t>(v);
    carry = v >> 8;
  }
  // S is below L and L is below 2^253, so the sum is below 2^254 and fits in 32 bytes.
  ASSERT_EQ(carry, 0u);
  std::uint8_t wide[64] = {};
  std::memcpy(wide, high.data() + 32, 32);
  std::uint8_t reduced[32];
  crypto_core_ed25519_scalar_reduce(reduced, wide);
  // Reducing the larger value returns the original S, so only its range can be the reason for the
  // refusal below.
  EXPECT_EQ(std::memcmp(reduced, sig.data() + 32, 32), 0);
  EXPECT_FALSE(verify_with_key(key_of(key.public_key), message, high));
}

TEST_F(StrictEd25519, KeyThatDoesNotDecodeVerifiesNothing) {
  const Signature sig = fixture::sign(key, "hello");
  EXPECT_FALSE(verify_with_key(
      key_of(key_hex("0200000000000000000000000000000000000000000000000000000000000000")), message, sig));
  // This key decodes, but it did not make the signature.
  EXPECT_FALSE(verify_with_key(key_of(fixture::cosign_key().public_key), message, sig));
}

TEST(FeedTrustedKeys, BuiltOnceAndSharedAcrossThreads) {
  // Each thread writes only its own slot, so the vector needs no lock; the index is captured by
  // value because the loop goes on changing it.
  std::vector<const Result<KeyTable>*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &trusted_keys(); });
  }
  // Every thread has to be joined before the slots are read.
  for (auto& t : threads) t.join();
  for (const auto* r : seen) EXPECT_EQ(r, seen[0]);
  const auto& table = trusted_keys();
  ASSERT_TRUE(table) << int(table.error());
  ASSERT_EQ(table->size(), 5u);
  const char* ids[] = {"ashveil-guard-2026-10", "ashveil-overlay-stable-2026-12",
                       "ashveil-overlay-dev-2026-12", "qlm-cosign-2026-12",
                       "qlm-cosign-2026-12-auto-approval"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ((*table)[i].key_id, ids[i]);
  // The comparison respects order, so dev has to come before beta in the entry.
  EXPECT_EQ((*table)[2].channels, (std::vector<ChannelCode>{kChannelDev, kChannelBeta}));
  EXPECT_TRUE((*table)[3].maker && (*table)[4].maker && !(*table)[0].maker);
}

#ifdef QLM_FEED_BUILT_WITH_TEST_KEYS
// Compares by position and in hex, so a mismatch prints readable keys along with the id of the
// entry.
TEST(FeedTrustedKeys, TestBuildCarriesTheFixtureKeys) {
  const auto& table = trusted_keys();
  ASSERT_TRUE(table);
  const auto expected = fixture_entries();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(hex_lower((*table)[i].public_key), hex_lower(expected[i].public_key)) << expected[i].key_id;
  }
  EXPECT_EQ(refused_public_keys()[0], fixture::refused_key_1().public_key);
  EXPECT_EQ(refused_public_keys()[1], fixture::refused_key_2().public_key);
}
#endif

}  // namespace
}  // namespace qlm::feed
