#include "qlm-adopted-feed/signature_chain.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "qlm-adopted-feed/feed_code.hpp"
#include "release_fixture.hpp"

namespace qlm::feed {
namespace {

using fixture::Json;
using fixture::ReleaseFixture;

// The chain up to the approval: 255 or the first failure.
FeedCode chain_outcome(const Json& envelope, const VerifyContext& ctx) {
  const std::string text = envelope.dump();
  auto env = read_overlay_envelope(as_bytes(text));
  if (!env) return env.error();
  auto overlay = check_overlay_signature(*env, ctx);
  if (!overlay) return overlay.error();
  auto cosigner = check_cosign(*env, *overlay, ctx);
  if (!cosigner) return cosigner.error();
  auto approver = check_approval(*env, *overlay, ctx);
  if (!approver) return approver.error();
  return 255;
}

std::string sig64(const fixture::FixtureKey& key, std::string_view message) {
  return fixture::base64(fixture::sign(key, message));
}

TEST(FeedSignatureChain, StableReleaseVerifies) {
  const ReleaseFixture release;
  const auto ctx = fixture::make_context();
  const std::string text = release.envelope_file();
  auto env = read_overlay_envelope(as_bytes(text));
  ASSERT_TRUE(env);
  auto overlay = check_overlay_signature(*env, ctx);
  ASSERT_TRUE(overlay) << int(overlay.error());
  EXPECT_EQ(overlay->signer.key_id, fixture::kOverlayStableId);
  EXPECT_EQ(hex_lower(overlay->payload_digest), fixture::sha_hex(release.payload_text()));
  EXPECT_EQ(overlay->content_digest, adopted_content_digest(overlay->payload));
  auto cosigner = check_cosign(*env, *overlay, ctx);
  ASSERT_TRUE(cosigner);
  EXPECT_EQ(cosigner->key_id, fixture::kCosignId);
  auto approver = check_approval(*env, *overlay, ctx);
  ASSERT_TRUE(approver);
  ASSERT_TRUE(approver->has_value());
  EXPECT_EQ((*approver)->key_id, fixture::kApprovalId);
}

TEST(FeedSignatureChain, BetaReleaseNeedsNoApprovalAndRefusesOne) {
  ReleaseFixture beta("beta");
  beta.overlay_signer = &fixture::overlay_dev_key();
  beta.overlay_key_id = fixture::kOverlayDevId;
  beta.with_approval = false;
  const auto ctx = fixture::make_context(kChannelBeta);
  EXPECT_EQ(chain_outcome(beta.envelope(), ctx), 255);

  const std::string text = beta.envelope_file();
  auto env = read_overlay_envelope(as_bytes(text));
  ASSERT_TRUE(env);
  auto overlay = check_overlay_signature(*env, ctx);
  ASSERT_TRUE(overlay);
  auto approver = check_approval(*env, *overlay, ctx);
  ASSERT_TRUE(approver);
  EXPECT_FALSE(approver->has_value());

  // An approval, even a valid one, is refused off the stable channel before any signature work,
  // and again by the approval step.
  beta.with_approval = true;
  EXPECT_EQ(chain_outcome(beta.envelope(), ctx), 37);
  const std::string with_approval = beta.envelope_file();
  auto env2 = read_overlay_envelope(as_bytes(with_approval));
  ASSERT_TRUE(env2);
  EXPECT_EQ(check_approval(*env2, *overlay, ctx).error(), 37);
}

TEST(FeedSignatureChain, FailureTable) {
  struct Case {
    const char* what;
    std::function<void(ReleaseFixture&)> release;
    std::function<void(Json&, const ReleaseFixture&)> envelope;
    ChannelCode channel;
    FeedCode expected;
  };
  const auto none = [](ReleaseFixture&) {};
  const auto same = [](Json&, const ReleaseFixture&) {};
  const Case cases[] = {
      {"signed by the dev and beta overlay key",
       [](ReleaseFixture& r) {
         r.overlay_signer = &fixture::overlay_dev_key();
         r.overlay_key_id = fixture::kOverlayDevId;
       },
       same, kChannelStable, 27},
      {"signed under the guard key's id", [](ReleaseFixture& r) { r.overlay_key_id = fixture::kGuardId; },
       same, kChannelStable, 26},
      {"unknown key id", [](ReleaseFixture& r) { r.overlay_key_id = "someone"; }, same, kChannelStable, 26},
      {"signed by another key", [](ReleaseFixture& r) { r.overlay_signer = &fixture::stranger_key(); }, same,
       kChannelStable, 32},
      {"payload changed by one space after signing", none,
       [](Json& e, const ReleaseFixture& r) {
         std::string body = r.payload_text();
         body.insert(body.find(',') + 1, " ");
         e["payloadBase64"] = fixture::base64(body);
       },
       kChannelStable, 32},
      {"signed without the message prefix", none,
       [](Json& e, const ReleaseFixture& r) {
         e["signature"] = sig64(fixture::overlay_stable_key(), r.payload_text());
       },
       kChannelStable, 32},
      {"payload read only after the signature", [](ReleaseFixture& r) { r.raw_payload = "not json"; }, same,
       kChannelStable, 12},
      {"dev payload in a beta context",
       [](ReleaseFixture& r) {
         r = ReleaseFixture("dev");
         r.overlay_signer = &fixture::overlay_dev_key();
         r.overlay_key_id = fixture::kOverlayDevId;
         r.with_approval = false;
       },
       same, kChannelBeta, 39},
      {"issued at now + 600",
       [](ReleaseFixture& r) {
         r.payload["issuedAt"] = "2026-12-19T00:10:00Z";
         r.payload["expiresAt"] = "2026-12-29T00:00:00Z";
       },
       same, kChannelStable, 255},
      {"issued at now + 601",
       [](ReleaseFixture& r) {
         r.payload["issuedAt"] = "2026-12-19T00:10:01Z";
         r.payload["expiresAt"] = "2026-12-29T00:00:00Z";
       },
       same, kChannelStable, 47},
      {"expires now", [](ReleaseFixture& r) { r.payload["expiresAt"] = "2026-12-19T00:00:00Z"; }, same,
       kChannelStable, 255},
      {"expired a second ago", [](ReleaseFixture& r) { r.payload["expiresAt"] = "2026-12-18T23:59:59Z"; },
       same, kChannelStable, 48},
      {"no cosign", [](ReleaseFixture& r) { r.with_cosign = false; }, same, kChannelStable, 33},
      {"cosign under an unknown id", none,
       [](Json& e, const ReleaseFixture&) { e["cosign"]["keyId"] = "qlm-x"; }, kChannelStable, 26},
      {"cosign under the approval key's id", none,
       [](Json& e, const ReleaseFixture&) { e["cosign"]["keyId"] = fixture::kApprovalId; }, kChannelStable,
       26},
      {"cosign over the content digest", none,
       [](Json& e, const ReleaseFixture& r) {
         const std::string approval = r.approval_statement(r.payload_text());
         const std::string digest = approval.substr(approval.rfind('\n', approval.size() - 2) + 1, 64);
         e["cosign"]["signature"] = sig64(
             fixture::cosign_key(), ReleaseFixture::statement("QLM_ADOPTED_COSIGN", "stable", 7, digest));
       },
       kChannelStable, 34},
      {"cosign for another sequence", none,
       [](Json& e, const ReleaseFixture& r) {
         e["cosign"]["signature"] =
             sig64(fixture::cosign_key(), ReleaseFixture::statement("QLM_ADOPTED_COSIGN", "stable", 8,
                                                                    fixture::sha_hex(r.payload_text())));
       },
       kChannelStable, 34},
      {"cosign made by the approval key", none,
       [](Json& e, const ReleaseFixture& r) {
         e["cosign"]["signature"] = sig64(fixture::approval_key(), r.cosign_statement(r.payload_text()));
       },
       kChannelStable, 34},
      {"no approval on stable", [](ReleaseFixture& r) { r.with_approval = false; }, same, kChannelStable, 35},
      {"approval under the cosign key's id", none,
       [](Json& e, const ReleaseFixture&) { e["approval"]["keyId"] = fixture::kCosignId; }, kChannelStable,
       26},
      {"approval over the payload digest", none,
       [](Json& e, const ReleaseFixture& r) {
         e["approval"]["signature"] =
             sig64(fixture::approval_key(), ReleaseFixture::statement("QLM_ADOPTED_APPROVAL", "stable", 7,
                                                                      fixture::sha_hex(r.payload_text())));
       },
       kChannelStable, 36},
      {"approval signed as a cosign statement", none,
       [](Json& e, const ReleaseFixture& r) {
         std::string s = r.approval_statement(r.payload_text());
         s.replace(0, std::string("QLM_ADOPTED_APPROVAL").size(), "QLM_ADOPTED_COSIGN");
         e["approval"]["signature"] = sig64(fixture::approval_key(), s);
       },
       kChannelStable, 36},
  };
  for (const auto& c : cases) {
    ReleaseFixture release;
    c.release(release);
    Json envelope = release.envelope();
    c.envelope(envelope, release);
    EXPECT_EQ(chain_outcome(envelope, fixture::make_context(c.channel)), c.expected) << c.what;
  }
}

TEST(FeedSignatureChain, RetiredKeyAndSaturatingClock) {
  auto entries = fixture::fixture_entries();
  entries[1].epoch = 0;
  VerifyContext ctx = fixture::make_context();
  ctx.key_table = entries;
  EXPECT_EQ(chain_outcome(ReleaseFixture().envelope(), ctx), 28);

  VerifyContext late = fixture::make_context(kChannelStable, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(chain_outcome(ReleaseFixture().envelope(), late), 48);
}

TEST(FeedSignatureChain, SignedMessagesByteForByte) {
  Digest d{};
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i);
  const std::string hex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
  const Bytes cosign = cosign_message(kChannelBeta, 42, d);
  EXPECT_EQ(std::string(cosign.begin(), cosign.end()),
            "QLM_ADOPTED_COSIGN\nv1\ngravewind\nwindows-x86_64\nbeta\n42\n" + hex + "\n");
  const Bytes approval = approval_message(kChannelStable, 18446744073709551615u, d);
  EXPECT_EQ(
      std::string(approval.begin(), approval.end()),
      "QLM_ADOPTED_APPROVAL\nv1\ngravewind\nwindows-x86_64\nstable\n18446744073709551615\n" + hex + "\n");
  const Bytes body = {'{', '}'};
  const Bytes overlay = overlay_message(body);
  EXPECT_EQ(std::string(overlay.begin(), overlay.end()), "QLM_ADOPTED_OVERLAY\nv1\n{}");
}

TEST(FeedContentDigest, CanonicalTextOfTheFixture) {
  ReleaseFixture release;
  // Files in descending path order in the payload; the text sorts them by byte.
  Json files = release.payload["files"];
  release.payload["files"] = Json::array({files[2], files[3], files[1], files[0]});
  const std::string text = release.payload_text();
  auto payload = read_overlay_payload(as_bytes(text), fixture::make_context().allowed_optional_names);
  ASSERT_TRUE(payload);
  const std::string guard_hex = fixture::sha_hex(release.guard_file());
  const std::string expected =
      "QLM_ADOPTED_CONTENT\nv1\ngravewind\nwindows-x86_64\nstable\n7\n5\n1.4.0\n647472\n" + guard_hex +
      "\n4\n" + "Morrow/Binaries/Win64/Ashveil.dll\nINTERNAL_SERVER\nbase\n2000000\n" +
      fixture::sha_hex("Morrow/Binaries/Win64/Ashveil.dll") + "\n" + fixture::sha_hex("block-0") + "," +
      fixture::sha_hex("block-1") + "\n" + "Morrow/Binaries/Win64/nvngx_dlss.dll\nOPTIONAL\ndlss\n100\n" +
      fixture::sha_hex("Morrow/Binaries/Win64/nvngx_dlss.dll") + "\n\n" +
      "Morrow/Content/Paks/zzz_ashveil_trade_P.pak\nCONTENT_PAK\nbase\n5000000\n" +
      fixture::sha_hex("Morrow/Content/Paks/zzz_ashveil_trade_P.pak") + "\n\n" +
      "qlm-start.exe\nSTARTER\nbase\n4096\n" + fixture::sha_hex("qlm-start.exe") + "\n\n" +
      "capabilities=dlss,reflex\n";
  EXPECT_EQ(canonical_content_text(*payload), expected);
  EXPECT_EQ(adopted_content_digest(*payload), sha256_digest(as_bytes(expected)));
}

TEST(FeedContentDigest, LeavesOutTimesAndCountsLines) {
  ReleaseFixture a;
  ReleaseFixture b;
  b.payload["issuedAt"] = "2026-12-11T00:00:00Z";
  b.payload["expiresAt"] = "2026-12-31T00:00:00Z";
  const auto ctx = fixture::make_context();
  auto pa = read_overlay_payload(as_bytes(a.payload_text()), ctx.allowed_optional_names);
  auto pb = read_overlay_payload(as_bytes(b.payload_text()), ctx.allowed_optional_names);
  ASSERT_TRUE(pa && pb);
  EXPECT_NE(sha256_digest(as_bytes(a.payload_text())), sha256_digest(as_bytes(b.payload_text())));
  EXPECT_EQ(adopted_content_digest(*pa), adopted_content_digest(*pb));

  // An approval made for one holds for the other.
  ReleaseFixture renewed = b;
  Json envelope = renewed.envelope();
  envelope["approval"] = a.envelope()["approval"];
  EXPECT_EQ(chain_outcome(envelope, ctx), 255);

  // Three files and no capabilities: 11 + 18 lines. An upper-case path sorts first.
  ReleaseFixture three;
  three.payload.erase("capabilities");
  Json files = three.payload["files"];
  three.payload["files"] = Json::array({files[2], files[0], files[1]});
  auto p3 = read_overlay_payload(as_bytes(three.payload_text()), ctx.allowed_optional_names);
  ASSERT_TRUE(p3);
  const std::string text = canonical_content_text(*p3);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 29);
  EXPECT_LT(text.find("Morrow/Content"), text.find("qlm-start.exe"));
  EXPECT_EQ(text.find("capabilities="), std::string::npos);
}

}  // namespace
}  // namespace qlm::feed
