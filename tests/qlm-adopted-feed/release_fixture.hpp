/*
 * Turns editable JSON into the two files of a release and runs them through the verification
 * chain. The guard payload is signed into the guard file, the size and digest of that file go into
 * the overlay payload, and the payload is then signed into the envelope. Each text is rebuilt from
 * the current fields on every call, so edits have to be finished before the first file is made, or
 * envelope and guard file no longer agree.
 */
#pragma once
// Hand-built overlay releases for the tests: a payload, its envelope with signature, co-signature
// and approval, and its guard manifest, all signed here with the fixture keys. Each document is a
// JSON object the test may change before the files are made.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "fixture_keys.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::feed::fixture {

using Json = nlohmann::ordered_json;

inline std::string sha_hex(std::string_view text) { return hex_lower(sha256_digest(as_bytes(text))); }

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// 2026-12-19T00:00:00Z
inline constexpr std::int64_t kNow = 1797638400;

// Built on the first call and shared afterwards. If the fixture keys do not load, the process
// aborts instead of handing out a table.
inline const KeyTable& fixture_table() {
  static const KeyTable table = [] {
    auto entries = fixture_entries();
    auto loaded = load_trusted_keys(entries);
    if (!loaded) std::abort();
    return *loaded;
  }();
  return table;
}

// The default time lies between the issue date of the fixture, 2026-12-10, and its expiry on
// 2026-12-30.
inline VerifyContext make_context(ChannelCode channel = kChannelStable, std::int64_t now = kNow) {
  VerifyContext c;
  c.key_table = fixture_table();
  c.now = now;
  c.allowed_optional_names = {"AshveilDlss.dll", "nvngx_dlss.dll"};
  // The guard payload below has no artifact for the OPTIONAL file and lists qlm-start.exe as
  // LAUNCHER, not as STARTER; both of those overlay roles are exempt here.
  c.exempt_roles = {FileRole::Starter, FileRole::Optional};
  c.starter_covered = false;
  c.channel = channel;
  return c;
}

// The digest is taken over the path text, as no real file exists. artifact() does the same, so
// both sides agree whenever the path is equal.
inline Json file_entry(std::string path, std::string role, std::uint64_t size, std::string group = "base") {
  return Json{{"path", path}, {"role", role}, {"size", size}, {"sha256", sha_hex(path)}, {"group", group}};
}

struct ReleaseFixture {
  Json payload;  // "guard" is filled in from the guard file when the envelope is made
  Json guard_payload;
  std::function<void(Json&)> edit_guard_envelope;  // applied to the signed guard envelope
  // Signer and key id are separate fields, so a test can name one key and sign with another.
  const FixtureKey* overlay_signer = &overlay_stable_key();
  std::string overlay_key_id{kOverlayStableId};
  const FixtureKey* guard_signer = &guard_key();
  std::string guard_key_id{kGuardId};
  bool with_cosign = true;
  bool with_approval = true;
  // When set, the payload text used as it stands (the guard reference is not filled in).
  std::optional<std::string> raw_payload;

  ReleaseFixture() : ReleaseFixture("stable") {}

  explicit ReleaseFixture(std::string channel) {
    Json blocks = Json::array({sha_hex("block-0"), sha_hex("block-1")});
    Json internal = file_entry("Morrow/Binaries/Win64/Ashveil.dll", "INTERNAL_SERVER", 2000000);
    internal["blocks"] = blocks;
    // The JSON type keeps insertion order, so the members are serialised, and therefore signed, in
    // the order written here.
    payload = Json{
        {"format", "qlm.adopted-overlay.v1"},
        {"game", "gravewind"},
        {"channel", channel},
        {"platform", "windows-x86_64"},
        {"sequence", 7},
        {"minimumSequence", 5},
        {"version", "1.4.0"},
        {"targetChangelist", 647472},
        {"issuedAt", "2026-12-10T00:00:00Z"},
        {"expiresAt", "2026-12-30T00:00:00Z"},
        {"guard", Json::object()},
        {"files",
         Json::array({internal,
                      file_entry("Morrow/Content/Paks/zzz_ashveil_trade_P.pak", "CONTENT_PAK", 5000000),
                      file_entry("qlm-start.exe", "STARTER", 4096),
                      file_entry("Morrow/Binaries/Win64/nvngx_dlss.dll", "OPTIONAL", 100, "dlss")})},
        {"capabilities", Json::array({"dlss", "reflex"})},
    };
    // Sizes and paths have to match the file entries above. Gravewind.exe appears only here and
    // not among the overlay files.
    guard_payload = Json{
        {"schema", 1},
        {"sequence", 7},
        {"channel", channel},
        {"platform", "windows-x86_64"},
        {"targetChangelist", 647472},
        {"issuedAt", "2026-12-10T00:00:00Z"},
        {"expiresAt", "2027-06-10T00:00:00Z"},
        {"artifacts", Json::array({artifact("INTERNAL_SERVER", "Ashveil.dll",
                                            "Morrow/Binaries/Win64/Ashveil.dll", 2000000),
                                   artifact("CONTENT_PAK", "Morrow/Content/Paks/zzz_ashveil_trade_P.pak",
                                            "Morrow/Content/Paks/zzz_ashveil_trade_P.pak", 5000000),
                                   artifact("LAUNCHER", "qlm-start.exe", "qlm-start.exe", 4096),
                                   artifact("GAME", "Gravewind.exe", "Gravewind.exe", 123456)})},
    };
  }

  // A guard artifact pinning the file the fixture builds for that path.
  static Json artifact(std::string role, std::string name, std::string path, std::uint64_t size) {
    return Json{
        {"name", name}, {"role", role}, {"size", size}, {"sha256", sha_hex(path)}, {"required", false}};
  }

  std::string guard_payload_text() const { return guard_payload.dump(); }

  Json guard_envelope() const {
    const std::string body = guard_payload_text();
    // The guard signature covers the bare payload text, without the prefix that the overlay
    // signature uses.
    Json e{{"schema", 1},
           {"keyId", guard_key_id},
           {"payloadBase64", base64(body)},
           {"signature", base64(sign(*guard_signer, body))}};
    // Runs after signing, so an edit to the payload here leaves the old signature in place.
    if (edit_guard_envelope) edit_guard_envelope(e);
    return e;
  }

  // When set, the guard file as it stands; the payload's guard reference still names it.
  std::optional<std::string> raw_guard_file;

  std::string guard_file() const { return raw_guard_file ? *raw_guard_file : guard_envelope().dump(); }

  std::string payload_text() const {
    if (raw_payload) return *raw_payload;
    Json p = payload;
    // Only an empty object is filled in; a guard member that was removed, replaced by another type
    // or already filled stays as the test left it.
    if (p.contains("guard") && p["guard"].is_object() && p["guard"].empty()) {
      const std::string guard = guard_file();
      // The sequence follows the edited payload, so changing it does not by itself make the
      // reference disagree.
      p["guard"] = Json{
          {"sequence", p.value("sequence", Json(7))}, {"size", guard.size()}, {"sha256", sha_hex(guard)}};
    }
    return p.dump();
  }

  // Builds seven lines, each ended by a line feed: title, "v1", game, platform, channel, sequence
  // and digest, for example "stable" and then "7". Game and platform are constants, so editing
  // them in the payload does not alter the statement.
  static std::string statement(std::string_view title, std::string_view channel, std::uint64_t sequence,
                               std::string_view digest_hex) {
    std::string s;
    for (std::string_view line : {title, std::string_view("v1"), std::string_view("gravewind"),
                                  std::string_view("windows-x86_64"), channel}) {
      s.append(line).push_back('\n');
    }
    s.append(std::to_string(sequence)).push_back('\n');
    s.append(digest_hex).push_back('\n');
    return s;
  }

  // Channel and sequence are read from the payload member even when raw_payload is set. Both must
  // be present with the right types, so a test that removes them has to turn off with_cosign and
  // with_approval.
  std::string cosign_statement(const std::string& body) const {
    return statement("QLM_ADOPTED_COSIGN", payload["channel"].get<std::string>(),
                     payload["sequence"].get<std::uint64_t>(), sha_hex(body));
  }

  std::string approval_statement(const std::string& body) const {
    auto read = read_overlay_payload(bytes_of(body), make_context().allowed_optional_names);
    // The approval covers a digest of the parsed content, not of the text. A body that does not
    // read gets 64 zeros in its place, so an envelope can still be made for it.
    const std::string digest = read ? hex_lower(adopted_content_digest(*read)) : std::string(64, '0');
    return statement("QLM_ADOPTED_APPROVAL", payload["channel"].get<std::string>(),
                     payload["sequence"].get<std::uint64_t>(), digest);
  }

  Json envelope() const {
    // Computed once, so that the encoded payload and all signatures refer to the same text.
    const std::string body = payload_text();
    Json e{{"schema", 1},
           {"keyId", overlay_key_id},
           {"payloadBase64", base64(body)},
           {"signature", base64(sign(*overlay_signer, "QLM_ADOPTED_OVERLAY\nv1\n" + body))}};
    // These two entries use the fixture's cosign and approval keys whatever overlay_signer is set
    // to.
    if (with_cosign) {
      e["cosign"] =
          Json{{"keyId", kCosignId}, {"signature", base64(sign(cosign_key(), cosign_statement(body)))}};
    }
    if (with_approval) {
      e["approval"] =
          Json{{"keyId", kApprovalId}, {"signature", base64(sign(approval_key(), approval_statement(body)))}};
    }
    return e;
  }

  std::string envelope_file() const { return envelope().dump(); }
};

// The outcome of the whole chain over an envelope and a guard file: 255 or the first failure.
inline FeedCode verify_release(std::string_view envelope_file, std::string_view guard_file,
                               const VerifyContext& ctx) {
  // The order matters: the signature check needs the parsed envelope, and the cosign, approval and
  // guard checks need the overlay it returns. A release with several faults therefore reports the
  // earliest step that fails.
  auto envelope = read_overlay_envelope(as_bytes(envelope_file));
  if (!envelope) return envelope.error();
  auto overlay = check_overlay_signature(*envelope, ctx);
  if (!overlay) return overlay.error();
  auto cosigner = check_cosign(*envelope, *overlay, ctx);
  if (!cosigner) return cosigner.error();
  auto approver = check_approval(*envelope, *overlay, ctx);
  if (!approver) return approver.error();
  auto guard = verify_guard_manifest(as_bytes(guard_file), *overlay, ctx);
  if (!guard) return guard.error();
  return 255;
}

}  // namespace qlm::feed::fixture
