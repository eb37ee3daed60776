/*
 * Tests the two JSON readers of a release, the outer envelope and the payload carried inside it,
 * and then the mapping of channel and capability names to small codes. The table tests take a
 * valid document from ReleaseFixture, apply one edit, serialise it and compare the resulting code,
 * with 255 for success. Cases with two faults at once pin down which check comes first. Separate
 * tests cover the size limits and the values that a successful read returns.
 */
#include "qlm-adopted-feed/payload.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "qlm-adopted-feed/feed_code.hpp"
#include "release_fixture.hpp"

namespace qlm::feed {
namespace {

using fixture::Json;
using fixture::ReleaseFixture;

// Folds the result into one number, so that a table can list success (255) and failures in the
// same column.
FeedCode envelope_outcome(std::string_view text) {
  auto r = read_overlay_envelope(as_bytes(text));
  return r ? code::kOk : r.error();
}

// The reader needs the list of permitted optional file names, because the fixture payload carries
// an OPTIONAL file; the list comes from the default context.
FeedCode payload_outcome(std::string_view text) {
  auto r = read_overlay_payload(as_bytes(text), fixture::make_context().allowed_optional_names);
  return r ? code::kOk : r.error();
}

// The bytes have the right length but are no real signature, which is enough for a reader that
// checks form only. 64 bytes encode to 88 characters ending in "==", so cutting to 86 removes just
// the padding; 63 bytes encode to 84 characters without padding.
std::string sig_text(std::size_t bytes) { return fixture::base64(std::string(bytes, 's')); }

TEST(FeedEnvelope, MemberTable) {
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    FeedCode expected;
  };
  const Case cases[] = {
      {"the fixture envelope", [](Json&) {}, 255},
      {"not an object", [](Json& e) { e = Json::array(); }, 20},
      {"schema as a string", [](Json& e) { e["schema"] = "1"; }, 20},
      {"schema 2", [](Json& e) { e["schema"] = 2; }, 21},
      {"schema 1.0", [](Json& e) { e["schema"] = 1.0; }, 15},
      {"schema absent", [](Json& e) { e.erase("schema"); }, 19},
      {"keyId absent", [](Json& e) { e.erase("keyId"); }, 19},
      {"keyId a number", [](Json& e) { e["keyId"] = 5; }, 20},
      {"payload absent", [](Json& e) { e.erase("payloadBase64"); }, 19},
      {"payload empty", [](Json& e) { e["payloadBase64"] = ""; }, 10},
      {"payload not base64", [](Json& e) { e["payloadBase64"] = "e30"; }, 23},
      {"payload with a line feed", [](Json& e) { e["payloadBase64"] = "e30=\n"; }, 16},
      {"signature absent", [](Json& e) { e.erase("signature"); }, 19},
      {"signature without padding", [](Json& e) { e["signature"] = sig_text(64).substr(0, 86); }, 23},
      {"signature of 63 bytes", [](Json& e) { e["signature"] = sig_text(63); }, 24},
      {"signature over 88 characters", [](Json& e) { e["signature"] = sig_text(64) + "AAAA"; }, 24},
      {"no cosign nor approval",
       [](Json& e) {
         // Both members are optional to the reader, so an envelope without them still reads as
         // 255.
         e.erase("cosign");
         e.erase("approval");
       },
       255},
      {"cosign not an object", [](Json& e) { e["cosign"] = "x"; }, 20},
      {"cosign empty", [](Json& e) { e["cosign"] = Json::object(); }, 19},
      {"cosign without signature", [](Json& e) { e["cosign"].erase("signature"); }, 19},
      {"cosign keyId a number", [](Json& e) { e["cosign"]["keyId"] = 1; }, 20},
      {"cosign extra member", [](Json& e) { e["cosign"]["note"] = "x"; }, 18},
      {"approval short signature", [](Json& e) { e["approval"]["signature"] = sig_text(32); }, 24},
      {"extra member", [](Json& e) { e["comment"] = nullptr; }, 18},
      {"extra member and schema 2",
       [](Json& e) {
         // The schema value is judged before unknown members are, so the result is 21 and not 18.
         e["comment"] = nullptr;
         e["schema"] = 2;
       },
       21},
      {"17 members",
       [](Json& e) {
         // The fixture envelope has six members, so eleven more make 17. The code is 17 rather
         // than 18, which shows that the count is checked before the names.
         for (int i = 0; i < 11; ++i) e["x" + std::to_string(i)] = 0;
       },
       17},
  };
  // One fixture serves all cases, since envelope() builds a new document on each call and the
  // edits touch only that copy.
  const ReleaseFixture release;
  for (const auto& c : cases) {
    Json e = release.envelope();
    c.change(e);
    // The edit reaches the reader as text: 1.0 is written with its fraction and gives 15, and a
    // line feed in a string is written as an escape and gives 16.
    EXPECT_EQ(envelope_outcome(e.dump()), c.expected) << c.what;
  }
}

TEST(FeedEnvelope, SizeCaps) {
  const ReleaseFixture release;
  std::string text = release.envelope_file();
  // Trailing spaces are legal JSON whitespace, so the file grows to exactly the limit while its
  // content stays valid.
  text.resize(kMaxEnvelopeBytes, ' ');
  EXPECT_EQ(envelope_outcome(text), 255);
  text.push_back(' ');
  EXPECT_EQ(envelope_outcome(text), 10);
  text.back() = 'x';  // 10 before any parsing
  EXPECT_EQ(envelope_outcome(text), 10);

  Json e = release.envelope();
  // This length is 4 × 1398102 + 1, which no base64 text can have, yet the result is 10 and not
  // 23: the length limit is applied before decoding.
  e["payloadBase64"] = std::string(5592409, 'A');
  EXPECT_EQ(envelope_outcome(e.dump()), 10);
  // Again one more than a multiple of four, but four characters shorter and within the limit, so
  // decoding is reached and fails.
  e["payloadBase64"] = std::string(5592405, 'A');  // within the text limit, but not base64
  EXPECT_EQ(envelope_outcome(e.dump()), 23);
}

TEST(FeedEnvelope, KeepsDecodedPayloadAndEntries) {
  const ReleaseFixture release;
  // The file text is a temporary that is gone after this statement, so nothing in env may point
  // into it.
  auto env = read_overlay_envelope(as_bytes(release.envelope_file()));
  ASSERT_TRUE(env);
  EXPECT_EQ(env->key_id, fixture::kOverlayStableId);
  // payload_text() is computed afresh here and signs the guard file again, so the comparison
  // relies on the same input giving the same signature.
  EXPECT_EQ(std::string(env->payload.begin(), env->payload.end()), release.payload_text());
  ASSERT_TRUE(env->cosign);
  EXPECT_EQ(env->cosign->key_id, fixture::kCosignId);
  ASSERT_TRUE(env->approval);
  EXPECT_EQ(env->approval->key_id, fixture::kApprovalId);
}

// Shows the order of the payload checks as well as the code of each: unknown members are refused
// before value rules apply, and the game is judged before the platform.
TEST(FeedPayload, CheckOrderTable) {
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    FeedCode expected;
  };
  // Builds a filled-in guard reference. payload_text() replaces only an empty one, so these values
  // reach the reader unchanged.
  auto guard_ref = [](std::uint64_t sequence, std::uint64_t size, std::string sha) {
    return Json{{"sequence", sequence}, {"size", size}, {"sha256", sha}};
  };
  // A well-formed digest that belongs to no guard file; the cases using it fail on the sequence,
  // the size or the members of the reference.
  const std::string sha = fixture::sha_hex("guard");
  // The edits are relative to the fixture values: sequence 7, minimum 5, issued 2026-12-10. A
  // minimum of 8 is therefore too high and 7 is just allowed, and 2027-01-09 is exactly 30 days
  // after issue, 21 days to December 31 and 9 more.
  const Case cases[] = {
      {"the fixture payload", [](Json&) {}, 255},
      {"not an object", [](Json& p) { p = Json::array(); }, 20},
      {"no member", [](Json& p) { p = Json::object(); }, 19},
      {"format absent", [](Json& p) { p.erase("format"); }, 19},
      {"format a number", [](Json& p) { p["format"] = 1; }, 20},
      {"format other", [](Json& p) { p["format"] = "qlm.adopted-overlay.v2"; }, 22},
      {"game in capitals", [](Json& p) { p["game"] = "GRAVEWIND"; }, 38},
      {"channel with a capital", [](Json& p) { p["channel"] = "Stable"; }, 39},
      {"platform cut short", [](Json& p) { p["platform"] = "windows-x86"; }, 40},
      {"game before platform",
       [](Json& p) {
         // The platform is broken first, yet 38 for the game comes back, so the reader's order
         // counts and not that of the edits.
         p["platform"] = "x";
         p["game"] = "x";
       },
       38},
      {"sequence a string", [](Json& p) { p["sequence"] = "7"; }, 20},
      {"minimumSequence absent", [](Json& p) { p.erase("minimumSequence"); }, 19},
      {"version a number", [](Json& p) { p["version"] = 14; }, 20},
      {"targetChangelist absent", [](Json& p) { p.erase("targetChangelist"); }, 19},
      {"issuedAt with fraction", [](Json& p) { p["issuedAt"] = "2026-12-10T00:00:00.0Z"; }, 45},
      {"expiresAt a number", [](Json& p) { p["expiresAt"] = 1; }, 20},
      {"expiresAt bad date", [](Json& p) { p["expiresAt"] = "2026-02-30T00:00:00Z"; }, 45},
      {"guard absent", [](Json& p) { p.erase("guard"); }, 19},
      {"files absent", [](Json& p) { p.erase("files"); }, 19},
      {"capabilities absent", [](Json& p) { p.erase("capabilities"); }, 255},
      {"extra member", [](Json& p) { p["notes"] = "x"; }, 18},
      {"extra member before value rules",
       [](Json& p) {
         // Sequence 0 alone gives 41; with an unknown member present, 18 comes first.
         p["notes"] = "x";
         p["sequence"] = 0;
       },
       18},
      {"sequence 0", [](Json& p) { p["sequence"] = 0; }, 41},
      {"minimum 0", [](Json& p) { p["minimumSequence"] = 0; }, 42},
      {"minimum above sequence", [](Json& p) { p["minimumSequence"] = 8; }, 42},
      {"minimum equal to sequence", [](Json& p) { p["minimumSequence"] = 7; }, 255},
      {"version with a space", [](Json& p) { p["version"] = "1.4 beta"; }, 43},
      {"version empty", [](Json& p) { p["version"] = ""; }, 43},
      {"version of 64", [](Json& p) { p["version"] = std::string(64, '9'); }, 255},
      {"version of 65", [](Json& p) { p["version"] = std::string(65, '9'); }, 43},
      {"version with plus and underscore", [](Json& p) { p["version"] = "1.4.0+build_7-rc"; }, 255},
      {"other changelist", [](Json& p) { p["targetChangelist"] = 647473; }, 44},
      {"lifetime of 30 days", [](Json& p) { p["expiresAt"] = "2027-01-09T00:00:00Z"; }, 255},
      {"lifetime of 30 days and a second", [](Json& p) { p["expiresAt"] = "2027-01-09T00:00:01Z"; }, 46},
      {"issued at expires", [](Json& p) { p["expiresAt"] = "2026-12-10T00:00:00Z"; }, 46},
      {"expires before issued", [](Json& p) { p["expiresAt"] = "2026-12-09T00:00:00Z"; }, 46},
      {"guard not an object", [](Json& p) { p["guard"] = Json::array(); }, 20},
      {"guard of another sequence", [=](Json& p) { p["guard"] = guard_ref(8, 10, sha); }, 41},
      {"guard size 0", [=](Json& p) { p["guard"] = guard_ref(7, 0, sha); }, 61},
      {"guard sha in upper case", [=](Json& p) { p["guard"] = guard_ref(7, 10, std::string(64, 'A')); }, 25},
      {"guard size absent",
       [=](Json& p) {
         p["guard"] = Json{{"sequence", 7}, {"sha256", sha}};
       },
       19},
      {"guard extra member",
       [=](Json& p) {
         p["guard"] = guard_ref(7, 10, sha);
         p["guard"]["url"] = "x";
       },
       18},
      {"files empty", [](Json& p) { p["files"] = Json::array(); }, 19},
      {"files with a protected path", [](Json& p) { p["files"][0]["path"] = "Gravewind.exe"; }, 57},
      {"capabilities dlss dx12",
       [](Json& p) {
         p["capabilities"] = Json::array({"dlss", "dx12"});
       },
       255},
      {"capabilities out of order",
       [](Json& p) {
         // Names must be in ascending order, and "dlss" sorts before "dx12".
         p["capabilities"] = Json::array({"dx12", "dlss"});
       },
       62},
      {"capability twice",
       [](Json& p) {
         // The order is strict, so an equal neighbour fails with the same code.
         p["capabilities"] = Json::array({"dlss", "dlss"});
       },
       62},
      {"capabilities empty", [](Json& p) { p["capabilities"] = Json::array(); }, 62},
      {"capability in capitals", [](Json& p) { p["capabilities"] = Json::array({"DLSS"}); }, 62},
      {"capability starting with a digit", [](Json& p) { p["capabilities"] = Json::array({"2x"}); }, 62},
      {"capability of 32", [](Json& p) { p["capabilities"] = Json::array({std::string(32, 'a')}); }, 255},
      {"capability of 33", [](Json& p) { p["capabilities"] = Json::array({std::string(33, 'a')}); }, 62},
      {"capability not a string", [](Json& p) { p["capabilities"] = Json::array({1}); }, 62},
      {"capabilities not an array", [](Json& p) { p["capabilities"] = "dlss"; }, 62},
      {"unknown capability",
       [](Json& p) {
         // A well-formed name that has no code is accepted by the reader; it is dropped later,
         // when names are turned into codes.
         p["capabilities"] = Json::array({"dlss", "zoom"});
       },
       255},
      {"17 capabilities",
       [](Json& p) {
         Json caps = Json::array();
         // Yields "a" to "q", 17 names that are well formed and in order, so the number of names
         // is the only rule broken.
         for (char c = 'a'; c < 'a' + 17; ++c) caps.push_back(std::string(1, c));
         p["capabilities"] = caps;
       },
       62},
      {"negative sequence", [](Json& p) { p["sequence"] = -7; }, 15},
  };
  for (const auto& c : cases) {
    // Built anew for each case, because the edit changes the payload of the fixture itself.
    ReleaseFixture release;
    c.change(release.payload);
    // payload_text() completes the guard reference after the edit, and it leaves a payload that is
    // no longer an object, or has no guard, as the case made it.
    EXPECT_EQ(payload_outcome(release.payload_text()), c.expected) << c.what;
  }
}

TEST(FeedPayload, SizeCapAndValues) {
  ReleaseFixture release;
  std::string text = release.payload_text();
  std::string padded = text;
  // Padding with spaces brings a valid payload to exactly the limit, and one more space passes it.
  padded.resize(kMaxPayloadBytes, ' ');
  EXPECT_EQ(payload_outcome(padded), 255);
  padded.push_back(' ');
  EXPECT_EQ(payload_outcome(padded), 10);

  auto p = read_overlay_payload(as_bytes(text), fixture::make_context().allowed_optional_names);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->version, "1.4.0");
  EXPECT_EQ(p->sequence, 7u);
  EXPECT_EQ(p->minimum_sequence, 5u);
  EXPECT_EQ(p->target_changelist, 647472u);
  EXPECT_EQ(p->channel, kChannelStable);
  EXPECT_EQ(p->issued_at, *parse_timestamp("2026-12-10T00:00:00Z"));
  EXPECT_EQ(p->expires_at, *parse_timestamp("2026-12-30T00:00:00Z"));
  const std::string guard = release.guard_file();
  // Size and digest are those of the complete guard file, envelope and signature included, and not
  // of the guard payload inside it.
  EXPECT_EQ(p->guard_size, guard.size());
  EXPECT_EQ(hex_lower(p->guard_digest), fixture::sha_hex(guard));
  EXPECT_EQ(p->guard_sequence, 7u);
  EXPECT_EQ(p->files.size(), 4u);
  EXPECT_EQ(p->capabilities, (std::vector<std::string>{"dlss", "reflex"}));
}

TEST(FeedCapabilities, Codes) {
  EXPECT_EQ(channel_code("stable"), 0);
  EXPECT_EQ(channel_code("beta"), 1);
  EXPECT_EQ(channel_code("dev"), 2);
  // Names are matched with regard to case, and 255 here means that the name has no code.
  EXPECT_EQ(channel_code("Dev"), 255);
  const char* names[] = {"dlss", "dx12", "framegen", "fsr2", "perfmeter", "profiles", "reflex", "sharpen"};
  // The code of a name is its position in this alphabetical list, from 0 for "dlss" to 7 for
  // "sharpen".
  for (int i = 0; i < 8; ++i) EXPECT_EQ(capability_code(names[i]), i);
  EXPECT_EQ(capability_code("DLSS"), 255);
  // "sharpen" is 7, "dlss" 0 and "reflex" 6; "zoom" has no code and is dropped, the second "dlss"
  // is merged, and the result is sorted to 0, 6, 7.
  const std::vector<std::string> list = {"sharpen", "dlss", "zoom", "reflex", "dlss"};
  EXPECT_EQ(capability_codes(list), (std::vector<std::uint8_t>{0, 6, 7}));

  OverlayPayload payload;
  // A payload that lists no capabilities gives an empty list, not an error.
  EXPECT_TRUE(release_capability_codes(payload).empty());
  payload.capabilities = std::vector<std::string>{"dlss", "reflex", "warp"};
  EXPECT_EQ(release_capability_codes(payload), (std::vector<std::uint8_t>{0, 6}));
}

}  // namespace
}  // namespace qlm::feed
