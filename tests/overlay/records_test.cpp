// The overlay's state records: exact written form, byte-for-byte round trips, and the strict
// reading rules (unknown, repeated and missing keys, wrong types, widths, array forms).
#include <gtest/gtest.h>

#include <string>

#include "app/json_record_file.hpp"
#include "app/record_codec.hpp"
#include "overlay/applied_record.hpp"
#include "overlay/channel_record.hpp"
#include "overlay/journal_record.hpp"
#include "overlay/ledger_record.hpp"
#include "overlay/release_files.hpp"
#include "overlay/release_records.hpp"
#include "overlay/state_folder.hpp"
#include "support/temp_folder.hpp"

namespace qlm::overlay {
namespace {

const std::string kA(64, 'a');
const std::string kB(64, 'b');
const std::string kC(64, 'c');

template <typename T>
std::string encode(const T& v) {
  auto text = app::encode_json(v);
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

template <typename T>
bool reads(const std::string& text) {
  return app::decode_json<T>(text).has_value();
}

// Each text must read and write back to exactly the same bytes.
template <typename T>
void expect_round_trip(const std::string& text) {
  auto value = app::decode_json<T>(text);
  ASSERT_TRUE(value.has_value()) << text << ": " << value.error().message;
  EXPECT_EQ(encode(*value), text);
}

Release sample_release() {
  Release r;
  r.channel = "beta";
  r.sequence = 18446744073709551615ull;
  r.minimum_sequence = 3;
  r.release_version = "1.2.0+b7";
  r.content_digest = kA;
  r.guard_sha256 = kB;
  r.guard_size = 4096;
  r.issued_at = -5;
  r.expires_at = 1900000000;
  r.guard_expires_at = 1900000100;
  r.files = {PlanFile{"Morrow/Binaries/Win64/Ashveil.dll", "INTERNAL_SERVER", "base", 10, kC, std::nullopt},
             PlanFile{"Morrow/Content/Paks/zzz_ashveil_a.pak", "CONTENT_PAK", "base", 1048577, kA,
                      std::vector<std::string>{kB, kC}}};
  r.informational = 4294967295u;
  r.capabilities = {"dlss", "reflex"};
  return r;
}

Applied sample_applied() {
  Applied a;
  a.folder = "C:\\Games\\Gravewind \"x\"\n";
  a.channel = "stable";
  a.sequence = 7;
  a.minimum_sequence = 5;
  a.release_version = "7.0";
  a.content_digest = kA;
  a.applied_at = -1;
  a.files = {AppliedFile{"Morrow/Content/Paks/zzz_ashveil_a.pak", "CONTENT_PAK", "base", 3, kB,
                         1700000000123456789ull},
             AppliedFile{"AshveilDlss.dll", "OPTIONAL", "dlss", 4, kC, std::nullopt}};
  return a;
}

TEST(OverlayRecords, WrittenFormsAreExact) {
  EXPECT_EQ(encode(Staged{1, "dev", 9, kA}),
            R"({"version":1,"channel":"dev","sequence":9,"contentDigest":")" + kA + "\"}");
  EXPECT_EQ(encode(FloorRecord{1, 1, 4, kA, kB, 10, -3}),
            R"({"version":1,"epoch":1,"sequence":4,"contentDigest":")" + kA + R"(","guardSha256":")" + kB +
                R"(","guardSize":10,"issuedAt":-3})");
  EXPECT_EQ(encode(Ledger{}), R"({"version":1,"files":[]})");
  EXPECT_EQ(encode(Backups{1, 3, {}}), R"({"version":1,"sequence":3,"paths":[]})");
  EXPECT_EQ(encode(ChannelRecord{1, kA, "beta", 12}),
            R"({"version":1,"account":")" + kA + R"(","channel":"beta","confirmedAt":12})");

  // The folder's backslashes are doubled; quotes and control characters are escaped.
  const std::string applied = encode(sample_applied());
  EXPECT_EQ(applied.rfind(R"({"version":1,"folder":"C:\\Games\\Gravewind \"x\"\n","channel":"stable")", 0),
            0u)
      << applied;
  // A pak's entry ends with its stamp, every other entry with its digest.
  EXPECT_NE(applied.find(R"("sha256":")" + kB + R"(","stamp":1700000000123456789})"), std::string::npos);
  EXPECT_NE(applied.find(R"("sha256":")" + kC + "\"}]"), std::string::npos);
  EXPECT_EQ(applied.find("null"), std::string::npos);

  Journal j;
  j.sequence = 7;
  j.files = {JournalFile{"a.dll", kA, std::nullopt}, JournalFile{"b.dll", kB, kC}};
  j.removals = {JournalRemoval{"c.dll", kC}};
  j.applied = sample_applied();
  const std::string journal = encode(j);
  EXPECT_EQ(journal.rfind(R"({"version":1,"sequence":7,"files":[{"path":"a.dll","stagedSha256":")" + kA +
                              R"(","priorSha256":null},)",
                          0),
            0u)
      << journal;
  EXPECT_NE(journal.find(R"("removals":[{"path":"c.dll","sha256":")" + kC + "\"}]"), std::string::npos);
  EXPECT_NE(journal.find(R"(,"ledger":{"version":1,"files":[]}})"), std::string::npos);

  // Empty capabilities leave the key out; blocks are left out when absent.
  Release r = sample_release();
  r.capabilities.clear();
  const std::string release = encode(r);
  EXPECT_EQ(release.find("capabilities"), std::string::npos);
  EXPECT_EQ(release.find("null"), std::string::npos);
  EXPECT_NE(encode(sample_release()).find(R"("informational":4294967295,"capabilities":["dlss","reflex"]})"),
            std::string::npos);
}

TEST(OverlayRecords, RoundTripByteForByte) {
  expect_round_trip<Release>(encode(sample_release()));
  Release bare = sample_release();
  bare.capabilities.clear();
  bare.files.clear();
  expect_round_trip<Release>(encode(bare));
  expect_round_trip<Applied>(encode(sample_applied()));
  expect_round_trip<FloorRecord>(encode(FloorRecord{1, 0, 0, kA, kB, 0, -9223372036854775807ll - 1}));
  expect_round_trip<Staged>(encode(Staged{1, "stable", 0, kA}));
  expect_round_trip<Ledger>(encode(Ledger{1, {{"a/B.dll", kA}, {"A/b.dll", kB}}}));
  expect_round_trip<Backups>(encode(Backups{1, 2, {"A", "a", "b/c"}}));
  expect_round_trip<ChannelRecord>(encode(ChannelRecord{1, kA, "dev", -1}));
  Journal j;
  j.sequence = 1;
  j.files = {JournalFile{"x", kA, std::nullopt}, JournalFile{"y", kB, kA}};
  j.removals = {JournalRemoval{"z", kC}};
  j.applied = sample_applied();
  j.ledger = Ledger{1, {{"x", kA}}};
  expect_round_trip<Journal>(encode(j));
  // Non-ASCII text and the control characters' escapes survive unchanged.
  Applied odd = sample_applied();
  odd.folder = "D:\\Jogos\\Gravewind \xc3\xa7\xe2\x82\xac\x01\x1f\t\b\f\r";
  const std::string odd_text = encode(odd);
  EXPECT_NE(odd_text.find(R"(\u0001\u001f\t\b\f\r")"), std::string::npos) << odd_text;
  expect_round_trip<Applied>(odd_text);
  EXPECT_EQ(app::decode_json<Applied>(odd_text)->folder, odd.folder);
}

TEST(OverlayRecords, StrictReadingTable) {
  const std::string file = R"({"path":"p","role":"OPTIONAL","group":"dlss","size":1,"sha256":"h")";
  struct Case {
    std::string text;
    bool ok;
  };
  const Case applied_files[] = {
      {file + "}", true},
      {file + R"(,"stamp":null})", true},
      {file + R"(,"stamp":5})", true},
      {file + R"(,"Stamp":5})", false},            // keys match exactly
      {file + R"(,"stamp":5,"stamp":5})", false},  // a key twice
      {file + R"(,"stamp":-1})", false},           // unsigned
      {file + R"(,"stamp":18446744073709551616})", false},
      {R"({"path":"p","role":"r","group":"g","size":1.5,"sha256":"h"})", false},
      {R"({"path":"p","role":"r","group":"g","size":1e2,"sha256":"h"})", false},
      {R"({"path":"p","role":"r","group":"g","size":-1,"sha256":"h"})", false},
      {R"({"path":"p","role":"r","group":"g","size":1})", false},  // sha256 missing
      {R"({"path":null,"role":"r","group":"g","size":1,"sha256":"h"})", false},
      {R"(["p","r","g",1,"h"])", true},
      {R"(["p","r","g",1,"h",9])", true},
      {R"(["p","r","g",1,"h",null])", true},
      {R"(["p","r","g",1])", false},
      {R"(["p","r","g",1,"h",9,0])", false},
      {R"("p")", false},
  };
  for (const auto& c : applied_files) EXPECT_EQ(reads<AppliedFile>(c.text), c.ok) << c.text;
  EXPECT_FALSE(app::decode_json<AppliedFile>(R"(["p","r","g",1,"h"])")->stamp.has_value());

  const Case journal_files[] = {
      {R"({"path":"p","stagedSha256":"h"})", true},
      {R"({"path":"p","stagedSha256":"h","priorSha256":null})", true},
      {R"(["p","h",null])", true},
      {R"(["p","h"])", false},  // the array form needs the third value
  };
  for (const auto& c : journal_files) EXPECT_EQ(reads<JournalFile>(c.text), c.ok) << c.text;

  const Case plan_files[] = {
      {R"({"path":"p","role":"r","group":"g","size":1,"sha256":"h","blocks":null})", true},
      {R"(["p","r","g",1,"h"])", true},
      {R"(["p","r","g",1,"h",["b"]])", true},
      {R"({"path":"p","role":"r","group":"g","size":1,"sha256":"h","blocks":[1]})", false},
  };
  for (const auto& c : plan_files) EXPECT_EQ(reads<PlanFile>(c.text), c.ok) << c.text;
  EXPECT_FALSE(app::decode_json<PlanFile>(plan_files[0].text)->blocks.has_value());

  // Applied: all nine values in the array form; version is not judged.
  const std::string applied = encode(sample_applied());
  auto v2 = applied;
  v2.replace(v2.find("\"version\":1"), 11, "\"version\":2");
  EXPECT_TRUE(reads<Applied>(v2));
  EXPECT_TRUE(reads<Applied>(R"([1,"f","stable",1,1,"v","d",-1,[]])"));
  EXPECT_FALSE(reads<Applied>(R"([1,"f","stable",1,1,"v","d",-1])"));
  EXPECT_FALSE(reads<Applied>(applied.substr(0, applied.size() - 1) + R"(,"extra":1})"));
  EXPECT_FALSE(reads<Applied>(applied.substr(0, applied.size() / 2)));  // truncated
  EXPECT_FALSE(reads<Ledger>(R"({"version":1})"));
  EXPECT_FALSE(reads<Backups>(R"({"version":1,"paths":[]})"));
  EXPECT_FALSE(reads<Journal>(
      R"({"version":1,"sequence":1,"files":[],"removals":[],"ledger":{"version":1,"files":[]}})"));

  // Release: a missing list reads as empty, null does not; signed times may be negative.
  Release r = sample_release();
  r.capabilities.clear();
  const std::string bare = encode(r);
  auto read = app::decode_json<Release>(bare);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->capabilities.empty());
  EXPECT_FALSE(reads<Release>(bare.substr(0, bare.size() - 1) + R"(,"capabilities":null})"));
  EXPECT_FALSE(reads<Release>(bare.substr(0, bare.size() - 1) + R"(,"future":true})"));
  auto negative_sequence = bare;
  negative_sequence.replace(negative_sequence.find("\"sequence\":18446744073709551615"), 31,
                            "\"sequence\":-1");
  EXPECT_FALSE(reads<Release>(negative_sequence));
  auto over_u32 = bare;
  over_u32.replace(over_u32.find("\"informational\":4294967295"), 26, "\"informational\":4294967296");
  EXPECT_FALSE(reads<Release>(over_u32));

  // ChannelRecord: a missing confirmation time reads as 0.
  auto channel = app::decode_json<ChannelRecord>(R"({"version":1,"account":"a","channel":"beta"})");
  ASSERT_TRUE(channel.has_value());
  EXPECT_EQ(channel->confirmed_at, 0);
  EXPECT_FALSE(reads<ChannelRecord>(R"({"version":1,"account":"a","channel":"beta","confirmedAt":1.0})"));
}

TEST(OverlayRecords, LatestReleaseReadsAsNoneWhenDamaged) {
  test::TempFolder dir;
  app::JsonFileStore store(dir.path());
  EXPECT_EQ(latest_release_file(feed::kChannelBeta), "latest-beta.json");
  EXPECT_EQ(floor_record_file(feed::kChannelDev), "floor-dev.json");
  EXPECT_EQ(latest_release_file(7), "");

  EXPECT_FALSE(read_latest_release(store, feed::kChannelBeta).has_value());
  ASSERT_TRUE(app::write_json_file(store, "latest-beta.json", sample_release()));
  auto read = read_latest_release(store, feed::kChannelBeta);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, sample_release());
  EXPECT_FALSE(read_latest_release(store, feed::kChannelStable).has_value());

  std::string text = encode(sample_release());
  test::write_file(dir.path() / "latest-beta.json", text.substr(0, text.size() - 1) + R"(,"extra":0})");
  EXPECT_FALSE(read_latest_release(store, feed::kChannelBeta).has_value());
  test::write_file(dir.path() / "latest-beta.json", R"({"version":1,"version":1})");
  EXPECT_FALSE(read_latest_release(store, feed::kChannelBeta).has_value());
}

TEST(OverlayRecords, PlanEntryAndUpscalerFiles) {
  Release r;
  r.files = {PlanFile{"Morrow/A.dll", "UDP_PROXY", "base", 1, kA, {}},
             PlanFile{"morrow/a.DLL", "UDP_PROXY", "base", 1, kB, {}},
             PlanFile{"AshveilDlss.dll", "OPTIONAL", "dlss", 1, kC, {}},
             PlanFile{"x.dll", "OPTIONAL", "DLSS", 1, kC, {}},
             PlanFile{"y.dll", "OPTIONAL", "dlss ", 1, kC, {}}};
  const PlanFile* found = find_plan_entry(r, "MORROW/a.dll");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->sha256, kA);  // the first of two that differ only in case
  EXPECT_EQ(find_plan_entry(r, "Morrow/A.dl"), nullptr);
  EXPECT_EQ(find_plan_entry(r, "Morrow\\A.dll"), nullptr);
  auto dlss = release_dlss_files(r);
  ASSERT_EQ(dlss.size(), 1u);
  EXPECT_EQ(dlss[0]->path, "AshveilDlss.dll");
}

TEST(OverlayRecords, ReleaseFromVerifiedOverlay) {
  feed::VerifiedOverlay overlay;
  auto& p = overlay.payload;
  p.version = "2.1";
  p.sequence = 12;
  p.minimum_sequence = 10;
  p.issued_at = -7;
  p.expires_at = 100;
  p.guard_size = 77;
  p.guard_digest.fill(0xab);
  p.channel = feed::kChannelDev;
  p.capabilities = std::vector<std::string>{"reflex", "dlss", "reflex", "sharpen", "unknown"};
  feed::OverlayFile pak;
  pak.path = "Morrow/Content/Paks/zzz_ashveil_x.pak";
  pak.role = feed::FileRole::ContentPak;
  pak.size = 5;
  pak.digest.fill(0x01);
  pak.blocks = std::vector<feed::Digest>{};
  feed::OverlayFile upscaler;
  upscaler.path = "AshveilDlss.dll";
  upscaler.role = feed::FileRole::Optional;
  upscaler.dlss = true;
  upscaler.size = 1;
  upscaler.digest.fill(0xff);
  p.files = {pak, upscaler};
  overlay.content_digest.fill(0x0c);
  feed::VerifiedGuard guard;
  guard.expires_at = 90;
  guard.unmapped.resize(2);

  const Release r = release_from_verified(overlay, guard);
  EXPECT_EQ(r.channel, "dev");
  EXPECT_EQ(r.sequence, 12u);
  EXPECT_EQ(r.minimum_sequence, 10u);
  EXPECT_EQ(r.release_version, "2.1");
  std::string twelves;
  for (int i = 0; i < 32; ++i) twelves += "0c";
  EXPECT_EQ(r.content_digest, twelves);
  EXPECT_EQ(r.guard_sha256, feed::hex_lower(p.guard_digest));
  EXPECT_EQ(r.guard_size, 77u);
  EXPECT_EQ(r.guard_expires_at, 90);
  EXPECT_EQ(r.informational, 2u);
  EXPECT_EQ(r.capabilities, (std::vector<std::string>{"dlss", "reflex", "sharpen"}));
  ASSERT_EQ(r.files.size(), 2u);
  EXPECT_EQ(r.files[0].role, "CONTENT_PAK");
  EXPECT_EQ(r.files[0].group, "base");
  std::string ones;
  for (int i = 0; i < 32; ++i) ones += "01";
  EXPECT_EQ(r.files[0].sha256, ones);
  ASSERT_TRUE(r.files[0].blocks.has_value());  // an empty block list stays a list
  EXPECT_TRUE(r.files[0].blocks->empty());
  EXPECT_EQ(r.files[1].group, "dlss");
  EXPECT_EQ(r.files[1].role, "OPTIONAL");
  EXPECT_FALSE(r.files[1].blocks.has_value());
  EXPECT_EQ(r.files[1].sha256, std::string(64, 'f'));

  const FloorRecord floor = floor_of(r);
  EXPECT_EQ(floor, (FloorRecord{1, 1, 12, r.content_digest, r.guard_sha256, 77, -7}));
  EXPECT_EQ(staged_of(r), (Staged{1, "dev", 12, r.content_digest}));
}

}  // namespace
}  // namespace qlm::overlay
