/*
 * Builds whole releases with ReleaseFixture, changes one thing in each and compares the numeric
 * code that the verification ends with; 255 means accepted. Most tests go through outcome, which
 * writes out both files from the fixture's current state, so an edit has to be made before that
 * call. The first test takes the steps one at a time to look at the verified guard itself, and the
 * last one calls the artifact mapping without a release. Accepted cases often sit beside refused
 * ones to mark the exact limit.
 */
#include "qlm-adopted-feed/guard.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "qlm-adopted-feed/feed_code.hpp"
#include "release_fixture.hpp"

namespace qlm::feed {
namespace {

using fixture::Json;
using fixture::ReleaseFixture;

// Both files are produced here, after the caller's edits. The overlay's reference follows the
// edited guard file; otherwise the altered guards below would all end in 63 and never reach the
// check they are meant for.
FeedCode outcome(const ReleaseFixture& r, const VerifyContext& ctx = fixture::make_context()) {
  return fixture::verify_release(r.envelope_file(), r.guard_file(), ctx);
}

// Returns the live array inside the payload, so edits through it end up in the signed text. The
// tests rely on its order: 0 is the internal server, 1 a content pak, 2 the launcher.
Json& artifacts(ReleaseFixture& r) { return r.guard_payload["artifacts"]; }

TEST(FeedGuard, VerifiedGuardKeepsUnmappedArtifactsAndTimes) {
  const ReleaseFixture release;
  const auto ctx = fixture::make_context();
  const std::string envelope_text = release.envelope_file();
  auto env = read_overlay_envelope(as_bytes(envelope_text));
  ASSERT_TRUE(env);
  auto overlay = check_overlay_signature(*env, ctx);
  ASSERT_TRUE(overlay);
  const std::string guard_text = release.guard_file();
  // Needs the overlay result of the two steps before it, because the guard file is judged against
  // the size, digest and sequence that the overlay payload states.
  auto guard = verify_guard_manifest(as_bytes(guard_text), *overlay, ctx);
  ASSERT_TRUE(guard) << int(guard.error());
  EXPECT_EQ(guard->key_id, fixture::kGuardId);
  EXPECT_EQ(guard->sequence, 7u);
  EXPECT_EQ(guard->issued_at, *parse_timestamp("2026-12-10T00:00:00Z"));
  EXPECT_EQ(guard->expires_at, *parse_timestamp("2027-06-10T00:00:00Z"));
  // The internal server and the pak are matched to payload files and do not appear here. The
  // launcher does, because the default context does not cover the starter.
  ASSERT_EQ(guard->unmapped.size(), 2u);
  EXPECT_EQ(guard->unmapped[0].role, "LAUNCHER");
  EXPECT_EQ(guard->unmapped[1].name, "Gravewind.exe");
  EXPECT_EQ(guard->unmapped[1].size, 123456u);
  EXPECT_EQ(hex_lower(guard->unmapped[1].digest), fixture::sha_hex("Gravewind.exe"));

  // The file must be the one the payload names.
  std::string longer = guard_text + " ";
  // The overlay still names guard_text, so one byte more or one byte less no longer fits the
  // reference.
  EXPECT_EQ(verify_guard_manifest(as_bytes(longer), *overlay, ctx).error(), 63);
  EXPECT_EQ(verify_guard_manifest(as_bytes(guard_text.substr(1)), *overlay, ctx).error(), 63);
  std::string changed = guard_text;
  // Flips one bit and keeps the length, so the size still matches and only the digest can reveal
  // the change.
  changed[changed.size() / 2] ^= 0x01;
  EXPECT_EQ(verify_guard_manifest(as_bytes(changed), *overlay, ctx).error(), 63);
  // This text does not match the reference either, yet the code is 10 and not 63: the size cap is
  // tested before the reference.
  EXPECT_EQ(verify_guard_manifest(as_bytes(std::string(kMaxGuardBytes + 1, ' ')), *overlay, ctx).error(), 10);
}

// Each row assumes that its change is the first thing the verification trips over. A row that
// breaks two rules would only show the earlier check, so keep new rows to a single fault.
TEST(FeedGuard, FailureTable) {
  struct Case {
    const char* what;
    // Runs on a fresh release before any file is written. An edit_guard_envelope hook set here
    // runs later, on the finished envelope, and does not renew the signature.
    std::function<void(ReleaseFixture&)> change;
    FeedCode expected;
  };
  const Case cases[] = {
      {"the fixture release", [](ReleaseFixture&) {}, 255},
      // The envelope.
      {"extra envelope member",
       [](ReleaseFixture& r) { r.edit_guard_envelope = [](Json& e) { e["x"] = 1; }; }, 255},
      {"schema 1.0", [](ReleaseFixture& r) { r.edit_guard_envelope = [](Json& e) { e["schema"] = 1.0; }; },
       64},
      {"schema 2", [](ReleaseFixture& r) { r.edit_guard_envelope = [](Json& e) { e["schema"] = 2; }; }, 64},
      {"no schema", [](ReleaseFixture& r) { r.edit_guard_envelope = [](Json& e) { e.erase("schema"); }; },
       64},
      {"keyId a number", [](ReleaseFixture& r) { r.edit_guard_envelope = [](Json& e) { e["keyId"] = 1; }; },
       64},
      {"not an object", [](ReleaseFixture& r) { r.edit_guard_envelope = [](Json& e) { e = Json::array(); }; },
       64},
      {"duplicate key",
       [](ReleaseFixture& r) {
         // Cuts the opening brace and puts a second schema member in front. Both carry the value
         // 1, so the refusal is due to the repeated key and not to a conflict of values.
         std::string text = r.guard_file();
         r.raw_guard_file = "{\"schema\":1," + text.substr(1);
       },
       64},
      {"not JSON", [](ReleaseFixture& r) { r.raw_guard_file = "schema: 1"; }, 64},
      {"deeper than 16 levels",
       [](ReleaseFixture& r) {
         // Replaces the closing brace by a member holding 16 nested arrays. The envelope object is
         // itself level 1, so the innermost array is at level 17, one past the limit.
         std::string text = r.guard_file();
         r.raw_guard_file =
             text.substr(0, text.size() - 1) + ",\"x\":" + std::string(16, '[') + std::string(16, ']') + "}";
       },
       64},
      {"16 levels deep",
       [](ReleaseFixture& r) {
         // The same with 15 arrays: 1 + 15 = 16 levels, which is still accepted, even though x is
         // an unknown member.
         std::string text = r.guard_file();
         r.raw_guard_file =
             text.substr(0, text.size() - 1) + ",\"x\":" + std::string(15, '[') + std::string(15, ']') + "}";
       },
       255},
      {"signed under the cosign key's id", [](ReleaseFixture& r) { r.guard_key_id = fixture::kCosignId; },
       26},
      {"signed under the overlay key's id",
       [](ReleaseFixture& r) { r.guard_key_id = fixture::kOverlayStableId; }, 26},
      {"unknown guard key", [](ReleaseFixture& r) { r.guard_key_id = "guard-x"; }, 26},
      {"signed by another key", [](ReleaseFixture& r) { r.guard_signer = &fixture::stranger_key(); }, 65},
      {"signed by the overlay key",
       [](ReleaseFixture& r) { r.guard_signer = &fixture::overlay_stable_key(); }, 65},
      {"signed with the overlay prefix",
       [](ReleaseFixture& r) {
         // Taken now and captured by value, because the hook runs only when the envelope is built.
         // The key is the right one, but a guard signature covers the bare payload text, so a
         // signature over the prefixed text does not hold.
         const std::string body = r.guard_payload_text();
         r.edit_guard_envelope = [body](Json& e) {
           e["signature"] =
               fixture::base64(fixture::sign(fixture::guard_key(), "QLM_ADOPTED_OVERLAY\nv1\n" + body));
         };
       },
       65},
      {"payload not base64",
       [](ReleaseFixture& r) { r.edit_guard_envelope = [](Json& e) { e["payloadBase64"] = "e30"; }; }, 64},
      {"payload empty",
       [](ReleaseFixture& r) { r.edit_guard_envelope = [](Json& e) { e["payloadBase64"] = ""; }; }, 64},
      {"payload over 256 KiB",
       [](ReleaseFixture& r) {
         // 262145 is 256 * 1024 + 1. The signature still belongs to the original payload, so
         // getting 10 instead of 65 shows that the size is judged before the signature.
         r.edit_guard_envelope = [](Json& e) {
           e["payloadBase64"] = fixture::base64(std::string(262145, ' '));
         };
       },
       10},
      {"signature of 63 bytes",
       [](ReleaseFixture& r) {
         // 63 bytes encode to 84 characters without padding. The base64 is well formed and only
         // the decoded length is wrong.
         r.edit_guard_envelope = [](Json& e) { e["signature"] = fixture::base64(std::string(63, 's')); };
       },
       64},
      // The payload.
      {"extra payload and artifact members",
       [](ReleaseFixture& r) {
         // The fraction and the negative number are deliberate: guard documents are read without
         // integers_only, so such values pass in members the reader does not know.
         r.guard_payload["notes"] = Json::array({1.5, -2});
         artifacts(r)[0]["comment"] = "x";
       },
       255},
      {"artifact digest in upper case",
       [](ReleaseFixture& r) {
         // This artifact is pinned to a payload file, so its digest is really compared; acceptance
         // shows that the case of the hex digits does not matter.
         std::string sha = artifacts(r)[0]["sha256"];
         for (char& c : sha) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         artifacts(r)[0]["sha256"] = sha;
       },
       255},
      {"payload schema 2", [](ReleaseFixture& r) { r.guard_payload["schema"] = 2; }, 64},
      {"payload sequence absent", [](ReleaseFixture& r) { r.guard_payload.erase("sequence"); }, 64},
      {"payload for beta", [](ReleaseFixture& r) { r.guard_payload["channel"] = "beta"; }, 67},
      {"payload for another platform of the same length",
       [](ReleaseFixture& r) { r.guard_payload["platform"] = "windows-arm_64"; }, 67},
      {"payload for another platform", [](ReleaseFixture& r) { r.guard_payload["platform"] = "linux"; }, 67},
      {"payload for another changelist", [](ReleaseFixture& r) { r.guard_payload["targetChangelist"] = 1; },
       67},
      {"platform a number", [](ReleaseFixture& r) { r.guard_payload["platform"] = 1; }, 64},
      {"issuedAt bad", [](ReleaseFixture& r) { r.guard_payload["issuedAt"] = "2026-12-10"; }, 64},
      {"lifetime of 365 days",
       [](ReleaseFixture& r) { r.guard_payload["expiresAt"] = "2027-12-10T00:00:00Z"; }, 255},
      {"lifetime of 365 days and a second",
       [](ReleaseFixture& r) { r.guard_payload["expiresAt"] = "2027-12-10T00:00:01Z"; }, 64},
      {"expires when issued",
       [](ReleaseFixture& r) { r.guard_payload["expiresAt"] = "2026-12-10T00:00:00Z"; }, 64},
      {"no artifacts", [](ReleaseFixture& r) { artifacts(r) = Json::array(); }, 64},
      {"artifacts absent", [](ReleaseFixture& r) { r.guard_payload.erase("artifacts"); }, 64},
      {"129 artifacts",
       [](ReleaseFixture& r) {
         // Tops the list up to an exact total, whatever number of artifacts the fixture starts
         // with.
         while (artifacts(r).size() < 129)
           artifacts(r).push_back(ReleaseFixture::artifact("GAME", "g", "g", 1));
       },
       64},
      {"128 artifacts",
       [](ReleaseFixture& r) {
         // The added entries are identical, but GAME maps to no payload file, so they do not count
         // as two artifacts for the same file, which would be 70.
         while (artifacts(r).size() < 128)
           artifacts(r).push_back(ReleaseFixture::artifact("GAME", "g", "g", 1));
       },
       255},
      {"artifact not an object", [](ReleaseFixture& r) { artifacts(r).push_back(1); }, 64},
      {"artifact without required", [](ReleaseFixture& r) { artifacts(r)[0].erase("required"); }, 64},
      {"artifact required as a number", [](ReleaseFixture& r) { artifacts(r)[0]["required"] = 0; }, 64},
      {"artifact size with a fraction", [](ReleaseFixture& r) { artifacts(r)[0]["size"] = 1.5; }, 64},
      {"artifact digest short", [](ReleaseFixture& r) { artifacts(r)[0]["sha256"] = "abc"; }, 64},
      {"payload of another sequence", [](ReleaseFixture& r) { r.guard_payload["sequence"] = 8; }, 66},
      // The cross-check.
      {"two artifacts for the same pak", [](ReleaseFixture& r) { artifacts(r).push_back(artifacts(r)[1]); },
       70},
      {"winmm.dll in capitals",
       [](ReleaseFixture& r) {
         // The role is known, but names are compared with their case, so this is a wrong name (69)
         // and not a missing file (71).
         artifacts(r).push_back(ReleaseFixture::artifact("UDP_PROXY", "WINMM.DLL", "x", 1));
       },
       69},
      {"pak artifact of another pak",
       [](ReleaseFixture& r) { artifacts(r)[1]["name"] = "Morrow/Content/Paks/zzz_other_P.pak"; }, 69},
      {"artifact role OPTIONAL",
       [](ReleaseFixture& r) {
         // OPTIONAL is not a role a guard artifact may have. The role is refused before the name
         // or the file matters.
         artifacts(r).push_back(ReleaseFixture::artifact("OPTIONAL", "nvngx_dlss.dll", "x", 1));
       },
       68},
      {"artifact role STARTER",
       [](ReleaseFixture& r) {
         // Guard manifests describe the starter file under the role LAUNCHER; STARTER itself is
         // unknown there.
         artifacts(r).push_back(ReleaseFixture::artifact("STARTER", "qlm-start.exe", "x", 1));
       },
       68},
      {"pak without artifact", [](ReleaseFixture& r) { artifacts(r).erase(1); }, 72},
      {"internal server without artifact", [](ReleaseFixture& r) { artifacts(r).erase(0); }, 72},
      {"pinning artifact without its file",
       [](ReleaseFixture& r) {
         // Role and name are both right this time, so the mapping succeeds and the failure is that
         // the release has no such file.
         artifacts(r).push_back(
             ReleaseFixture::artifact("UDP_PROXY", "winmm.dll", "Morrow/Binaries/Win64/winmm.dll", 1));
       },
       71},
      {"pinned size differs", [](ReleaseFixture& r) { artifacts(r)[1]["size"] = 5000001; }, 73},
      {"pinned digest differs", [](ReleaseFixture& r) { artifacts(r)[0]["sha256"] = fixture::sha_hex("x"); },
       73},
      {"launcher artifact with another name while not covered",
       [](ReleaseFixture& r) { artifacts(r)[2]["name"] = "anything.exe"; }, 255},
  };
  for (const auto& c : cases) {
    // A new release for each row, since change edits it in place and a leftover edit would spoil
    // the rows after it.
    ReleaseFixture release;
    c.change(release);
    EXPECT_EQ(outcome(release), c.expected) << c.what;
  }
}

TEST(FeedGuard, GuardKeyMustDifferFromTheOverlaySigner) {
  // A validated table never holds two entries with one id or one key, so this rule only bites
  // with a table that was not built by load_trusted_keys.
  auto entries = fixture::fixture_entries();
  VerifyContext ctx = fixture::make_context();

  // Entry 0 is the guard's. It takes the overlay signer's id and keeps its own key, so only the
  // ids collide. The guard file must name the new id as well, or the lookup would end in 26.
  auto same_id = entries;
  same_id[0].key_id = std::string(fixture::kOverlayStableId);
  ctx.key_table = same_id;
  ReleaseFixture r1;
  r1.guard_key_id = fixture::kOverlayStableId;
  EXPECT_EQ(outcome(r1, ctx), 29);

  // The reverse: different ids, one key. The guard is signed with the overlay key so that its
  // signature fits the changed entry and 65 is ruled out as the outcome.
  auto same_key = entries;
  same_key[0].public_key = fixture::overlay_stable_key().public_key;
  ctx.key_table = same_key;
  ReleaseFixture r2;
  r2.guard_signer = &fixture::overlay_stable_key();
  EXPECT_EQ(outcome(r2, ctx), 29);
}

// With starter_covered set, a LAUNCHER artifact stands for the starter file and is held to its
// name, size and digest, and the starter needs such an artifact. Without it the launcher artifact
// is merely kept as unmapped, so the same release can give two different codes.
TEST(FeedGuard, StarterCoverage) {
  VerifyContext covered = fixture::make_context();
  covered.starter_covered = true;
  ReleaseFixture release;
  EXPECT_EQ(outcome(release, covered), 255);  // the launcher artifact pins the starter file

  // Only the capital letter differs from qlm-start.exe; the name must match exactly.
  ReleaseFixture renamed;
  artifacts(renamed)[2]["name"] = "Qlm-start.exe";
  EXPECT_EQ(outcome(renamed, covered), 69);
  // A covered launcher artifact must not be marked required; the code is the same as for a wrong
  // name.
  ReleaseFixture required;
  artifacts(required)[2]["required"] = true;
  EXPECT_EQ(outcome(required, covered), 69);
  ReleaseFixture missing;
  artifacts(missing).erase(2);
  EXPECT_EQ(outcome(missing, covered), 72);  // the starter is no longer exempt
  EXPECT_EQ(outcome(missing), 255);
  // Uncovered, the artifact is tied to no file, so there is nothing to compare its size with and
  // the release passes.
  ReleaseFixture wrong_size;
  artifacts(wrong_size)[2]["size"] = 1;
  EXPECT_EQ(outcome(wrong_size, covered), 73);
  EXPECT_EQ(outcome(wrong_size), 255);

  // Without exempt roles the optional and starter files need artifacts too.
  VerifyContext strict = fixture::make_context();
  // Replaces the default set. Starter stays exempt here, so the 72 comes from a file of another
  // role that the default context lets through.
  strict.exempt_roles = {FileRole::Starter};
  EXPECT_EQ(outcome(release, strict), 72);
}

// Folds the three possible results into one string: "code N" for a refusal, the payload path for a
// match, and "none" for an artifact that is accepted but tied to no file.
TEST(FeedGuard, MapArtifactTable) {
  const auto ctx = fixture::make_context();
  auto map = [&](std::string role, std::string name) -> std::string {
    // The struct takes the name first, the lambda the role first. Size, digest and required are
    // fillers, as these rows turn on role and name alone.
    GuardArtifact a{name, role, 1, {}, false};
    auto r = map_guard_artifact(a, ctx);
    if (!r) return "code " + std::to_string(r.error());
    return r->value_or("none");
  };
  EXPECT_EQ(map("GAME", "anything"), "none");
  EXPECT_EQ(map("CONTENT", "x"), "none");
  EXPECT_EQ(map("LAUNCHER", "x"), "none");
  EXPECT_EQ(map("INTERNAL_SERVER", "Ashveil.dll"), "Morrow/Binaries/Win64/Ashveil.dll");
  EXPECT_EQ(map("TRANSPORT_MODULE", "AshveilTransport.dll"), "Morrow/Binaries/Win64/AshveilTransport.dll");
  EXPECT_EQ(map("ADMISSION_KEY", "p2p-admission-public.xy"), "Morrow/Binaries/Win64/p2p-admission-public.xy");
  // Admission keys are named by bare file name, so the full path is refused, although it is the
  // very path the mapping returns.
  EXPECT_EQ(map("ADMISSION_KEY", "Morrow/Binaries/Win64/p2p-admission-public.xy"), "code 69");
  EXPECT_EQ(
      map("CONTENT_PAK", "Engine/Programs/CrashReportClient/Content/Paks/zzz_ashveil_crashreporter_P.pak"),
      "Engine/Programs/CrashReportClient/Content/Paks/zzz_ashveil_crashreporter_P.pak");
  // Paks work the other way round: the artifact must give the full path, and the bare file name is
  // refused.
  EXPECT_EQ(map("CONTENT_PAK", "zzz_ashveil_trade_P.pak"), "code 69");
  // Role names are case-sensitive, so this is an unknown role and not GAME.
  EXPECT_EQ(map("game", "x"), "code 68");
  EXPECT_EQ(map("EXTRA", "x"), "code 68");
}

}  // namespace
}  // namespace qlm::feed
