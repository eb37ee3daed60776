// Interrupted applies and their recovery: an apply interrupted ends, after resolve_journal, wholly
// before or wholly after, with records that agree and every backup listed or gone; damaged
// journals, staged copies and backups are handled without deleting anything that cannot be proved
// the overlay's own. (Stopped, killed and starved of disk at every step: linux/recovery_kill_test;
// killed at random moments on every system: crash_kill_test.)
#include <gtest/gtest.h>

#include <algorithm>

#include "overlay/recovery_fixture.hpp"
#include "support/wine.hpp"

namespace qlm::overlay {
namespace {

TEST_F(OverlayRecovery, NoJournalIsNothing) {
  make_before(f);
  const auto before = read_state(f);
  EXPECT_EQ(resolve_journal(ctx), RecoverOutcome::Nothing);
  EXPECT_EQ(read_state(f), before);
}

TEST_F(OverlayRecovery, CrashBetweenTheTwoRenamesOfAFile) {
  make_before(f);
  stop_at(1);  // Ashveil.dll moved aside, its staged copy not yet placed
  EXPECT_FALSE(get_file(f.game / kAshveil));
  EXPECT_TRUE(get_file(f.game / (std::string(kAshveil) + ".qlmbak")));
  EXPECT_TRUE(get_file(f.game / (std::string(kAshveil) + ".qlmnew")));
  expect_whole_after_recovery(RecoverOutcome::RolledForward);
  // No second backup was made over the first.
  EXPECT_EQ(get_file(f.game / (std::string(kAshveil) + ".qlmbak")), "ashveil v1");
}

TEST_F(OverlayRecovery, LostStagedCopyRollsBack) {
  make_before(f);
  stop_at(4);  // Ashveil.dll and the transport placed, the pak not yet
  // The staged pak is gone: the apply cannot be completed and is undone.
  std::filesystem::remove(f.game / (std::string(kPak) + ".qlmnew"));
  auto outcome = resolve_journal(ctx);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, RecoverOutcome::RolledBack);
  bool after = true;
  EXPECT_EQ(whole_state_fault(f, after), "");
  EXPECT_FALSE(after);
  EXPECT_FALSE(get_file(f.game / kTransport));  // created by the apply: deleted
  EXPECT_TRUE(app::json_file_exists(store, kStagedFile));
}

TEST_F(OverlayRecovery, DamagedBackupsNeedRepairAndAreKept) {
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  const Case cases[] = {
      {"backup missing", [&] { std::filesystem::remove(f.game / (std::string(kAshveil) + ".qlmbak")); }},
      {"backup changed",
       [&] { put_file(f.game / (std::string(kAshveil) + ".qlmbak"), "not what was there"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    stop_at(7);  // every file placed, the admission key moved aside
    c.damage();
    // Force a roll back: the transport's staged copy is consumed, so damage its placed file.
    put_file(f.game / kTransport, "someone else's transport");
    auto outcome = resolve_journal(ctx);
    ASSERT_TRUE(outcome.has_value()) << apply_error_name(outcome.error());
    EXPECT_EQ(*outcome, RecoverOutcome::NeedsRepair);
    EXPECT_FALSE(app::json_file_exists(store, kJournalFile));
    // Restorable files are back; what cannot be proved the overlay's own stays where it is.
    EXPECT_EQ(get_file(f.game / kPak), "pak v1 content");
    EXPECT_EQ(get_file(f.game / kAdmission), "admission key v1");
    EXPECT_EQ(get_file(f.game / kTransport), "someone else's transport");
    EXPECT_EQ(get_file(f.game / kAshveil), "ashveil v2 ......");
    if (std::string(c.name) == "backup changed") {
      EXPECT_EQ(get_file(f.game / (std::string(kAshveil) + ".qlmbak")), "not what was there");
    }
    EXPECT_EQ(*app::read_json_file<Applied>(store, kAppliedFile).value(), applied_v1(f.game.string()));
    EXPECT_EQ(*app::read_json_file<Ledger>(store, kLedgerFile).value(), ledger_v1());
  }
}

TEST_F(OverlayRecovery, RemovalRestoredByHandIsLeftAlone) {
  make_before(f);
  stop_at(7);
  put_file(f.game / kAdmission, "restored by hand");
  std::filesystem::remove(f.game / (std::string(kPak) + ".qlmnew"));
  put_file(f.game / kPak, "neither old nor new");  // no staged copy and not new: roll back
  auto outcome = resolve_journal(ctx);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(get_file(f.game / kAdmission), "restored by hand");
  EXPECT_EQ(get_file(f.game / (std::string(kAdmission) + ".qlmbak")), "admission key v1");
  EXPECT_EQ(get_file(f.game / kPak), "pak v1 content");  // its backup matched
  EXPECT_EQ(*outcome, RecoverOutcome::RolledBack);
}

// A journal that is not the record could never be resolved and, kept, would hold every later
// apply back: it is set aside, and the applied record judges the folder. Still the applied release:
// rolled back; anything else: a repair.
TEST_F(OverlayRecovery, DamagedJournalIsSetAsideAndTheAppliedRecordJudges) {
  const std::string truncated[] = {R"({"version":1,"sequence":2,"files":[)", "", "null", R"({"version":1})"};
  for (const auto& text : truncated) {
    SCOPED_TRACE(text);
    reset();
    test::write_file(f.state / "journal.json", text);
    const auto before = read_state(f);
    auto outcome = resolve_journal(ctx);
    ASSERT_TRUE(outcome.has_value()) << apply_error_name(outcome.error());
    EXPECT_EQ(*outcome, RecoverOutcome::RolledBack);
    EXPECT_FALSE(app::json_file_exists(store, kJournalFile));
    EXPECT_EQ(test::read_file(f.state / "journal.json.bad"), text);
    EXPECT_EQ(read_state(f), before);
    EXPECT_TRUE(apply().has_value());  // the next apply is no longer held back
  }
  // The folder no longer matches what was applied: a repair is needed.
  reset();
  test::write_file(f.state / "journal.json", "{");
  put_file(f.game / kAshveil, "half way");
  auto outcome = resolve_journal(ctx);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, RecoverOutcome::NeedsRepair);
  EXPECT_FALSE(app::json_file_exists(store, kJournalFile));
}

// The copies an interrupted apply made before its journal was damaged are listed, so the next
// clean-up deletes them instead of leaving them in the game folder for good.
TEST_F(OverlayRecovery, BackupsOfASetAsideJournalAreListedAndCleared) {
  for (const std::size_t at : {std::size_t{1}, std::size_t{7}}) {
    SCOPED_TRACE(at);
    reset();
    stop_at(at);
    test::write_file(f.state / "journal.json", "{");
    ASSERT_TRUE(resolve_journal(ctx).has_value());
    std::vector<std::string> copies;
    for (const auto& e : std::filesystem::recursive_directory_iterator(f.game)) {
      const std::string rel = std::filesystem::relative(e.path(), f.game).generic_string();
      if (rel.ends_with(".qlmbak")) copies.push_back(rel.substr(0, rel.size() - 7));
    }
    std::sort(copies.begin(), copies.end());
    ASSERT_FALSE(copies.empty());
    auto listed = app::read_json_file<Backups>(store, kBackupsFile);
    ASSERT_TRUE(listed && *listed);
    EXPECT_EQ((*listed)->paths, copies);
    EXPECT_TRUE(clear_backups(ctx));
    for (const auto& c : copies) EXPECT_FALSE(get_file(f.game / (c + ".qlmbak"))) << c;
  }
}

TEST_F(OverlayRecovery, LinkPlantedMidApplyIsRefused) {
  make_before(f);
  const auto outside = temp.path() / "outside.dll";
  put_file(outside, "not a game file");
  // Between the journal write and the first move, Ashveil.dll becomes a link out of the folder.
  bool planted = false;
  auto r = apply([&](const ApplyEvent& e) {
    if (e.kind == Kind::JournalWritten) {
      std::filesystem::remove(f.game / kAshveil);
      planted = test::make_link(outside, f.game / kAshveil, false);
    }
    return false;
  });
  if (!planted && test::under_wine()) GTEST_SKIP() << "Wine's CreateSymbolicLinkW makes no link";
  ASSERT_TRUE(planted) << "cannot make the link";
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), ApplyError::UnsafePath);
  auto outcome = resolve_journal(ctx);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), ApplyError::UnsafePath);
  EXPECT_TRUE(app::json_file_exists(store, kJournalFile));
  EXPECT_EQ(get_file(outside), "not a game file");
  EXPECT_TRUE(std::filesystem::is_symlink(f.game / kAshveil));
  // Once the file is back the journal completes.
  std::filesystem::remove(f.game / kAshveil);
  put_file(f.game / kAshveil, "ashveil v1");
  expect_whole_after_recovery(RecoverOutcome::RolledForward);
}

TEST_F(OverlayRecovery, ClearBackups) {
  make_before(f);
  const auto copy = f.game / (std::string(kProxy) + ".qlmbak");
  // Unreadable record: no copy is deleted, the record goes.
  test::write_file(f.state / "backups.json", R"({"version":1,"sequence":1,"paths":["x",)");
  EXPECT_TRUE(clear_backups(ctx));
  EXPECT_TRUE(get_file(copy));
  EXPECT_FALSE(app::json_file_exists(store, kBackupsFile));
  // Missing record: removed all the same.
  EXPECT_TRUE(clear_backups(ctx));
  // Listed copies go; refused paths, links and copies already gone are skipped.
  const auto outside = temp.path() / "keep";
  put_file(outside, "keep");
  // Where no link can be made (Wine makes none) that copy is simply gone.
  const bool linked =
      test::make_link(outside, f.game / "Morrow/Binaries/Win64/AshveilTransport.dll.qlmbak", false);
  EXPECT_TRUE(linked || test::under_wine()) << "cannot make the link";
  ASSERT_TRUE(app::write_json_file(
      store, kBackupsFile, Backups{1, 1, {kProxy, kTransport, "Gravewind.exe", "../keep", kAdmission}}));
  EXPECT_TRUE(clear_backups(ctx));
  EXPECT_FALSE(get_file(copy));
  EXPECT_EQ(get_file(outside), "keep");
  if (linked) {
    EXPECT_TRUE(std::filesystem::is_symlink(f.game / "Morrow/Binaries/Win64/AshveilTransport.dll.qlmbak"));
  }
}

}  // namespace
}  // namespace qlm::overlay
