// One complete stable release, verified through the whole chain, then altered one byte at a time.

#include <gtest/gtest.h>

#include <map>

#include "qlm-adopted-feed/feed.hpp"
#include "release_fixture.hpp"

namespace qlm::feed {
namespace {

using fixture::ReleaseFixture;

class FeedEndToEnd : public ::testing::Test {
 protected:
  const ReleaseFixture release;
  const VerifyContext ctx = fixture::make_context();
  const std::string envelope = release.envelope_file();
  const std::string guard = release.guard_file();
};

TEST_F(FeedEndToEnd, ReleaseVerifiesThroughTheWholeChain) {
  auto env = read_overlay_envelope(as_bytes(envelope));
  ASSERT_TRUE(env);
  auto overlay = check_overlay_signature(*env, ctx);
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(check_cosign(*env, *overlay, ctx));
  auto approver = check_approval(*env, *overlay, ctx);
  ASSERT_TRUE(approver && approver->has_value());
  auto verified_guard = verify_guard_manifest(as_bytes(guard), *overlay, ctx);
  ASSERT_TRUE(verified_guard);

  const OverlayPayload& p = overlay->payload;
  EXPECT_EQ(p.version, "1.4.0");
  EXPECT_EQ(p.files.size(), 4u);
  EXPECT_EQ(release_capability_codes(p), (std::vector<std::uint8_t>{kCapabilityDlss, kCapabilityReflex}));
  EXPECT_EQ(verified_guard->unmapped.size(), 2u);

  // The same files pass with the table this build carries when it is the fixture's.
#ifdef QLM_FEED_BUILT_WITH_TEST_KEYS
  VerifyContext built_in = ctx;
  const auto& table = trusted_keys();
  ASSERT_TRUE(table);
  built_in.key_table = *table;
  EXPECT_EQ(fixture::verify_release(envelope, guard, built_in), 255);
#endif
}

TEST_F(FeedEndToEnd, EveryChangedEnvelopeByteIsRefused) {
  ASSERT_EQ(fixture::verify_release(envelope, guard, ctx), 255);
  std::map<int, int> codes;
  for (std::size_t i = 0; i < envelope.size(); ++i) {
    std::string changed = envelope;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    const FeedCode c = fixture::verify_release(changed, guard, ctx);
    EXPECT_NE(c, 255) << "byte " << i << " of " << envelope;
    ++codes[c];
  }
  // The changes land on the grammar, the members, the base64 texts and the three signatures.
  for (int expected : {12, 18, 19, 21, 23, 26, 32, 34, 36}) EXPECT_GT(codes[expected], 0) << expected;
}

TEST_F(FeedEndToEnd, EveryChangedPayloadByteBreaksTheOverlaySignature) {
  auto env = read_overlay_envelope(as_bytes(envelope));
  ASSERT_TRUE(env);
  const Bytes original = env->payload;
  for (std::size_t i = 0; i < original.size(); ++i) {
    OverlayEnvelope changed = *env;
    changed.payload[i] ^= 0x20;
    auto r = check_overlay_signature(changed, ctx);
    ASSERT_FALSE(r) << "byte " << i;
    EXPECT_EQ(r.error(), 32) << "byte " << i;
  }
}

TEST_F(FeedEndToEnd, EveryChangedGuardByteBreaksTheReference) {
  auto env = read_overlay_envelope(as_bytes(envelope));
  ASSERT_TRUE(env);
  auto overlay = check_overlay_signature(*env, ctx);
  ASSERT_TRUE(overlay);
  for (std::size_t i = 0; i < guard.size(); ++i) {
    std::string changed = guard;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    auto r = verify_guard_manifest(as_bytes(changed), *overlay, ctx);
    ASSERT_FALSE(r) << "byte " << i;
    EXPECT_EQ(r.error(), 63) << "byte " << i;
  }
}

}  // namespace
}  // namespace qlm::feed
