// The download history on real files: what is read, what is dropped, the limits, seeding.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "downloads/download_history.hpp"
#include "support/temp_folder.hpp"
#include "support/wine.hpp"

namespace qlm::downloads {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Runs DownloadHistory against real files in a temporary folder and checks both the object in
// memory and the JSON it leaves on disk. Tests plant a file with put and entry, load it, change it
// through push, record, or stage and settle, then read the result back. A second load of the same
// folder plays the part of a new process, so what it sees must have been written by the earlier
// change. New entries go in at the front.
class History : public ::testing::Test {
 protected:
  // The order of these fields matters: folder is built from temp and file from folder. Neither of
  // the last two exists on disk until put or the history makes it.
  test::TempFolder temp;
  fs::path folder = temp.path() / "downloads";
  fs::path file = folder / "history.json";

  void put(const std::string& text) {
    fs::create_directories(folder);
    test::write_file(file, text);
  }
  // Throws when the file is missing or is not JSON, which fails the test. The ordered type keeps
  // keys as they stand in the file, so their order can be checked too.
  ordered_json stored() { return ordered_json::parse(test::read_file(file)); }
  static ordered_json entry(std::uint64_t id, ordered_json extra = ordered_json::object()) {
    ordered_json e{
        {"id", id}, {"gameId", "gravewind"}, {"kind", "install"}, {"bytes", 10}, {"completedAt", 5}};
    for (auto& [k, v] : extra.items()) e[k] = v;
    return e;
  }
  // A history read from what the setup left: it starts empty, and its first change writes a
  // plain file in its place.
  void expect_started_empty_and_replaced(std::size_t i) {
    auto history = DownloadHistory::load(folder);
    EXPECT_TRUE(history.entries().empty()) << i;
    // Several setups plant a next of 7, so 1 here shows that nothing of a rejected file is used,
    // not even its counter.
    EXPECT_EQ(history.file().next, 1u) << i;
    if (fs::is_directory(file) && !fs::is_symlink(file)) return;  // a folder by that name cannot be replaced
    history.push("gravewind", OperationKind::install, 1, 2, std::nullopt);
    EXPECT_EQ(history.entries().front().id, 1u) << i;
    // The write must put a new file where the link was; writing through the link would leave it in
    // place and change its target.
    EXPECT_FALSE(fs::is_symlink(file)) << i;
    EXPECT_EQ(stored()["entries"][0]["id"], 1) << i;
  }
};

TEST_F(History, WithoutAFolderItLivesInMemory) {
  auto history = DownloadHistory::load(std::nullopt);
  history.push("gravewind", OperationKind::install, 1, 2, "1.14.7");
  ASSERT_EQ(history.entries().size(), 1u);
  history.clear();
  EXPECT_TRUE(history.entries().empty());
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(History, UnreadableFilesStartEmptyAndAreReplacedAtTheFirstChange) {
  // The first two leave no file, or a folder under its name. The padded one is valid JSON of
  // 65,537 bytes, 35 characters of text plus 65,502 spaces, one byte over 65,536. The others have
  // a newer version number, an unknown key at the top or inside an entry, a repeated key that a
  // plain nlohmann parse would accept, values without names, or no JSON.
  std::vector<std::function<void()>> setups = {
      [] {},
      [&] { fs::create_directories(file); },
      [&] { put(R"({"version":2,"next":7,"entries":[)" + std::string(65'537 - 35, ' ') + "]}"); },
      [&] { put(R"({"version":3,"next":7,"entries":[]})"); },
      [&] { put(R"({"version":2,"next":7,"entries":[],"other":1})"); },
      [&] {
        put(R"({"version":2,"next":7,"entries":[{"id":1,"gameId":"g","bytes":1,"completedAt":1,"x":1}]})");
      },
      [&] { put(R"({"version":2,"next":7,"next":8,"entries":[]})"); },
      [&] { put(R"([2,7,false,[]])"); },
      [&] { put("not json"); },
  };
  for (std::size_t i = 0; i < setups.size(); ++i) {
    fs::remove_all(folder);
    setups[i]();
    expect_started_empty_and_replaced(i);
  }
}

TEST_F(History, AFileThatIsALinkIsReadAsEmptyAndReplaced) {
  put(R"({"version":2,"next":7,"entries":[]})");
  fs::rename(file, folder / "real.json");
  QLM_PLANT_LINK(folder / "real.json", file, false);
  expect_started_empty_and_replaced(0);
}

TEST_F(History, AVersionOneFileIsReadAndWrittenBackAsVersionTwo) {
  // The stored next of 5 lags behind id 9, so load raises it to 9 + 1 = 10; otherwise a later push
  // could reuse an id already in the list.
  put(ordered_json{{"version", 1}, {"next", 5}, {"entries", {entry(9), entry(3, {{"kind", "repair"}})}}}
          .dump());
  auto history = DownloadHistory::load(folder);
  EXPECT_EQ(history.file().next, 10u);  // past the largest id
  EXPECT_FALSE(history.file().seeded);
  history.push("gravewind", OperationKind::update, 1, 2, std::nullopt);
  const auto written = stored();
  EXPECT_EQ(written["version"], 2);
  EXPECT_EQ(written["entries"][0]["id"], 10);
  EXPECT_EQ(written.begin().key(), "version");

  // The other way round, a stored next of 20 is beyond the largest id 9 and is kept, so ids of
  // entries that are gone do not come back.
  put(ordered_json{{"version", 2}, {"next", 20}, {"entries", {entry(9)}}}.dump());
  EXPECT_EQ(DownloadHistory::load(folder).file().next, 20u);
}

// A bad value costs only its own entry, while an unknown key inside an entry, as tested above,
// costs the whole file.
TEST_F(History, InvalidEntriesAreDroppedOneByOne) {
  ordered_json entries = ordered_json::array();
  ordered_json no_kind = entry(1);
  no_kind.erase("kind");
  entries.push_back(no_kind);
  // Each of these breaks one rule: a capital in the game id or 33 characters of it, an unknown
  // channel, a path with an empty or .. part, a leading space or a backslash, two files listed
  // against a filesChanged of 1, a space in the version.
  std::vector<ordered_json> dropped = {
      entry(2, {{"gameId", "Gravewind"}}),
      entry(3, {{"channel", "nightly"}}),
      entry(4, {{"files", ordered_json::array({"a//b"})}, {"filesChanged", 1}}),
      entry(5, {{"files", ordered_json::array({"a/../b"})}, {"filesChanged", 1}}),
      entry(6, {{"files", ordered_json::array({" a/b"})}, {"filesChanged", 1}}),
      entry(7, {{"files", ordered_json::array({"a\\b"})}, {"filesChanged", 1}}),
      entry(8, {{"files", ordered_json::array({"a/b", "c"})}, {"filesChanged", 1}}),
      entry(9, {{"version", "1.14 7"}}),
      entry(10, {{"gameId", std::string(33, 'a')}}),
  };
  ordered_json many = ordered_json::array();
  // One path more than the 200 an entry may hold. In a loaded file this drops the entry, whereas
  // push cuts the list down.
  for (int i = 0; i < 201; ++i) many.push_back("f" + std::to_string(i));
  dropped.push_back(entry(11, {{"files", many}, {"filesChanged", 201}}));
  for (auto& d : dropped) entries.push_back(d);
  entries.push_back(entry(12, {{"version", "1.14.7"},
                               {"sequence", 4},
                               {"channel", "beta"},
                               {"files", ordered_json::array({"Morrow/Binaries/Win64/x.dll"})},
                               {"filesChanged", 3}}));
  put(ordered_json{{"version", 2}, {"next", 1}, {"seeded", true}, {"entries", entries}}.dump());
  auto history = DownloadHistory::load(folder);
  const auto kept = history.entries();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].id, 1u);
  EXPECT_EQ(kept[0].kind.value, OperationKind::update);  // no kind reads as an update
  EXPECT_EQ(kept[1].id, 12u);
  EXPECT_EQ(kept[1].files_changed, 3u);
  EXPECT_TRUE(history.file().seeded);
  EXPECT_EQ(history.file().next, 13u);
}

TEST_F(History, AdditionsKeepTheLimits) {
  auto history = DownloadHistory::load(folder);
  std::vector<std::string> paths;
  for (int i = 0; i < 250; ++i) paths.push_back("Morrow/Content/Paks/pak" + std::to_string(i) + ".pak");
  // push drops the malformed path without using up one of the 200 places, so pak0 comes first. The
  // count is taken from the list as given: 250 good paths plus this one make 251.
  paths.insert(paths.begin(), "bad//path");
  history.push("gravewind", OperationKind::update, 7, 8, "1.14 7", HistoryExtras{3, paths, "Beta"});
  auto e = history.entries().front();
  EXPECT_EQ(e.files.size(), 200u);
  EXPECT_EQ(e.files.front(), "Morrow/Content/Paks/pak0.pak");
  EXPECT_EQ(e.files_changed, 251u);
  // A malformed version or channel is left out and the entry stays, unlike in a loaded file; a
  // malformed game id, below, refuses the whole entry.
  EXPECT_FALSE(e.version);
  EXPECT_FALSE(e.channel);
  EXPECT_EQ(e.sequence, std::optional<std::uint64_t>(3));
  history.push("Bad-Id", OperationKind::update, 1, 1, std::nullopt);
  EXPECT_EQ(history.entries().size(), 1u);

  // Each entry with 200 long paths: the oldest lose their lists first until the file fits.
  std::vector<std::string> long_paths;
  // Each path has 85 to 87 characters, so one list takes over 17,000 bytes. Two stay near 36,000,
  // and three would pass the 49,152 bytes of 48 KiB.
  for (int i = 0; i < 200; ++i)
    long_paths.push_back("Morrow/Content/Paks/" + std::string(60, 'p') + std::to_string(i) + ".pak");
  for (int i = 0; i < 5; ++i)
    history.push("gravewind", OperationKind::update, 1, i, "1.14.7",
                 HistoryExtras{std::nullopt, long_paths, "stable"});
  const auto written = test::read_file(file);
  EXPECT_LE(written.size(), kHistoryWrittenLimit);
  const auto entries = history.entries();
  EXPECT_FALSE(entries.front().files.empty());
  EXPECT_TRUE(entries.back().files.empty());
  // Only the list is given up; the oldest entry still tells how many files it changed.
  EXPECT_EQ(entries.back().files_changed, 251u);
  const auto keep_lists =
      std::count_if(entries.begin(), entries.end(), [](const Completed& c) { return !c.files.empty(); });
  EXPECT_EQ(keep_lists, 2);  // two lists of 200 long paths fit in 48 KiB, three do not

  for (int i = 0; i < 60; ++i) history.push("gravewind", OperationKind::install, 1, i, std::nullopt);
  EXPECT_EQ(history.entries().size(), kHistoryEntries);
  // The 60 pushes are timed 0 to 59. With the newest 50 kept, the last one left is 59 - 49 = 10,
  // and the six earlier entries are gone as well.
  EXPECT_EQ(history.entries().front().completed_at, 59);
  EXPECT_EQ(history.entries().back().completed_at, 10);
}

TEST_F(History, EntriesWriteOnlyWhatTheyHave) {
  auto history = DownloadHistory::load(folder);
  history.push("gravewind", OperationKind::install, 100, 1'700'000'000, std::nullopt);
  const auto e = stored()["entries"][0];
  std::vector<std::string> keys;
  for (auto it = e.begin(); it != e.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "gameId", "kind", "bytes", "completedAt"}));
  EXPECT_EQ(stored()["seeded"], false);
}

TEST_F(History, ClearingKeepsTheNumbering) {
  auto history = DownloadHistory::load(folder);
  // These take ids 1 to 7. clear must save the counter with the empty list, or the reloaded
  // history would start at 1 again instead of 8.
  for (int i = 0; i < 7; ++i) history.push("gravewind", OperationKind::install, 1, i, std::nullopt);
  history.clear();
  EXPECT_TRUE(history.entries().empty());
  EXPECT_TRUE(stored()["entries"].empty());
  auto reloaded = DownloadHistory::load(folder);
  reloaded.push("gravewind", OperationKind::install, 1, 1, std::nullopt);
  EXPECT_EQ(reloaded.entries().front().id, 8u);
}

TEST_F(History, SeedingHappensOnce) {
  auto history = DownloadHistory::load(folder);
  history.push("gravewind", OperationKind::update, 1, 1, "1.2.0");
  // The match adds no entry but still sets and saves the seeded mark, which is what makes the next
  // call do nothing even though 1.3.0 is not in the list.
  history.record("gravewind", OperationKind::update, 5, 9, "1.2.0");  // already there: nothing added
  EXPECT_EQ(history.entries().size(), 1u);
  EXPECT_TRUE(history.file().seeded);
  EXPECT_EQ(stored()["seeded"], true);
  history.record("gravewind", OperationKind::update, 5, 9, "1.3.0");  // seeded: nothing happens
  EXPECT_EQ(history.entries().size(), 1u);

  fs::remove_all(folder);
  auto fresh = DownloadHistory::load(folder);
  fresh.record("gravewind", OperationKind::update, 5, 9, "1.3.0", HistoryExtras{12, {}, "stable"});
  ASSERT_EQ(fresh.entries().size(), 1u);
  EXPECT_EQ(fresh.entries()[0].completed_at, 9);
  EXPECT_EQ(fresh.entries()[0].sequence, std::optional<std::uint64_t>(12));
  EXPECT_TRUE(DownloadHistory::load(folder).file().seeded);
}

TEST_F(History, SeedingAddsNothingForAReleaseThisRunInstalled) {
  auto history = DownloadHistory::load(folder);
  // The base install (no sequence) and the overlay's first apply, recorded as an install.
  history.push("gravewind", OperationKind::install, 80, 1, "1.4.0");
  history.push("gravewind", OperationKind::install, 54, 2, "1.4.0", HistoryExtras{1, {"a.dll"}, "stable"});
  // Version and sequence match the second push, so the release counts as present although one says
  // install and the other update.
  history.record("gravewind", OperationKind::update, 54, 2, "1.4.0", HistoryExtras{1, {}, "stable"});
  EXPECT_EQ(history.entries().size(), 2u);
  EXPECT_TRUE(history.file().seeded);

  // Another sequence of the same version text is another release.
  fs::remove_all(folder);
  auto other = DownloadHistory::load(folder);
  other.push("gravewind", OperationKind::install, 54, 2, "1.4.0", HistoryExtras{1, {}, "stable"});
  other.record("gravewind", OperationKind::update, 54, 3, "1.4.0", HistoryExtras{2, {}, "stable"});
  EXPECT_EQ(other.entries().size(), 2u);
}

// A kill can fall between an operation and its entry, or inside the entry's own writes: the
// staged entry outlives the process, is added by the settle that finds the operation done, and
// is added once however often a settle is cut short and repeated.
TEST_F(History, AStagedEntrySurvivesAKillAndIsAddedOnce) {
  {
    auto history = DownloadHistory::load(folder);
    history.push("gravewind", OperationKind::install, 80, 1, "1.4.0");
    // Staging saves the entry under a tag in a file of its own, apart from the list, before the
    // outcome is known.
    history.stage("overlay-apply", "gravewind", OperationKind::update, 54, 7, "1.5.0",
                  HistoryExtras{2, {"a.dll"}, "stable"});
    ASSERT_TRUE(history.staged("overlay-apply"));
  }  // killed before the settle
  {
    auto history = DownloadHistory::load(folder);
    const auto staged = history.staged("overlay-apply");
    ASSERT_TRUE(staged);
    EXPECT_EQ(staged->sequence, std::optional<std::uint64_t>(2));
    EXPECT_EQ(staged->files, std::vector<std::string>{"a.dll"});
    EXPECT_EQ(history.entries().size(), 1u);
    history.settle("overlay-apply", true);
    ASSERT_EQ(history.entries().size(), 2u);
    // The time is the 7 given when staging, not the moment of the settle.
    EXPECT_EQ(history.entries()[0].completed_at, 7);
    EXPECT_EQ(history.entries()[0].id, 2u);
    EXPECT_FALSE(history.staged("overlay-apply"));
    EXPECT_FALSE(fs::exists(folder / "history-staged.json"));
  }
  // A kill after the entry went in but before the staged copy went: the next settle adds nothing.
  {
    auto history = DownloadHistory::load(folder);
    // Staging the same release again puts the disk in the state such a kill leaves: the entry in
    // the list and its staged copy still there. settle must recognise the entry instead of adding
    // a third.
    history.stage("overlay-apply", "gravewind", OperationKind::update, 54, 7, "1.5.0",
                  HistoryExtras{2, {"a.dll"}, "stable"});
    history.settle("overlay-apply", true);
    EXPECT_EQ(history.entries().size(), 2u);
  }
  // An operation undone loses its entry; tags are kept apart.
  auto history = DownloadHistory::load(folder);
  history.stage("base-install", "gravewind", OperationKind::repair, 9, 8, "1.14.7");
  history.stage("overlay-apply", "gravewind", OperationKind::update, 5, 8, "1.6.0",
                HistoryExtras{3, {}, "stable"});
  // False means the operation did not take effect: its staged entry is discarded and nothing
  // reaches the list. The base-install tag waits for its own settle.
  history.settle("overlay-apply", false);
  EXPECT_EQ(history.entries().size(), 2u);
  EXPECT_TRUE(DownloadHistory::load(folder).staged("base-install"));
  EXPECT_FALSE(DownloadHistory::load(folder).staged("overlay-apply"));
  history.settle("base-install", true);
  EXPECT_EQ(DownloadHistory::load(folder).entries()[0].kind.value, OperationKind::repair);
}

TEST_F(History, TemporariesOfWritesCutShortAreClearedAtLoad) {
  put(ordered_json{{"version", 2}, {"next", 2}, {"entries", ordered_json::array({entry(1)})}}.dump());
  // Two names end in .tmp and one has a further ending after it; all three go at load. A folder
  // with such a name and a file with a different ending are left alone.
  for (const char* name : {"history.json.tmp", "history.json.tmp.Ab12Cd", "history-staged.json.tmp"})
    test::write_file(folder / name, "{\"cut");
  fs::create_directories(folder / "history.json.tmp.folder");
  test::write_file(folder / "history.json.other", "kept");
  auto history = DownloadHistory::load(folder);
  EXPECT_EQ(history.entries().size(), 1u);
  EXPECT_FALSE(fs::exists(folder / "history.json.tmp"));
  EXPECT_FALSE(fs::exists(folder / "history.json.tmp.Ab12Cd"));
  EXPECT_FALSE(fs::exists(folder / "history-staged.json.tmp"));
  EXPECT_TRUE(fs::is_directory(folder / "history.json.tmp.folder"));
  EXPECT_TRUE(fs::exists(folder / "history.json.other"));
}

}  // namespace
}  // namespace qlm::downloads
