// The overlay apply and its commit over a real folder: what changes, what is backed up, what the
// records say afterwards, and the refusals that leave the folder untouched.
#include <gtest/gtest.h>

#include "overlay/apply_fixture.hpp"
#include "overlay/journal_recovery.hpp"
#include "overlay/release_file_rules.hpp"
#include "support/wine.hpp"

namespace qlm::overlay {
namespace {

TEST_F(OverlayApply, ReplacesAddsAndRemovesUnderAJournal) {
  make_before(f);
  std::vector<std::string> events;
  auto result = apply(release_v2(), false, [&](const ApplyEvent& e) {
    events.push_back(std::string(apply_event_name(e.kind)) + std::to_string(e.index));
    // The journal exists from the first event to the last write of the commit.
    EXPECT_TRUE(app::json_file_exists(store, kJournalFile));
    return false;
  });
  ASSERT_TRUE(result.has_value()) << apply_error_name(result.error());
  EXPECT_EQ(events, (std::vector<std::string>{"JournalWritten0", "BackedUp0", "Placed0", "BackedUp1",
                                              "Placed1", "BackedUp2", "Placed2", "Removed0",
                                              "AppliedWritten0", "LedgerWritten0", "BackupsWritten0"}));
  bool after = false;
  EXPECT_EQ(whole_state_fault(f, after), "");
  EXPECT_TRUE(after);
  EXPECT_EQ(get_file(f.game / (std::string(kAdmission) + ".qlmbak")), "admission key v1");
  EXPECT_EQ(get_file(f.game / (std::string(kPak) + ".qlmbak")), "pak v1 content");
  EXPECT_FALSE(get_file(f.game / (std::string(kProxy) + ".qlmbak")));  // the last commit's copy went
  EXPECT_EQ(record<Backups>(kBackupsFile), (Backups{1, 2, backups_v2()}));
  EXPECT_FALSE(app::json_file_exists(store, kJournalFile));

  // The answer has no stamps; the written copy has one for the pak alone.
  ASSERT_EQ(result->applied.files.size(), 4u);
  for (const auto& file : result->applied.files) EXPECT_FALSE(file.stamp.has_value());
  EXPECT_EQ(result->ledger, ledger_v2());
  auto written = record<Applied>(kAppliedFile);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->folder, f.game.string());
  EXPECT_EQ(written->applied_at, 1700000100);
  for (const auto& file : written->files)
    EXPECT_EQ(file.stamp.has_value(), file.role == "CONTENT_PAK") << file.path;
}

TEST_F(OverlayApply, NothingToMoveCommitsWithoutAJournalAndClearsOldBackups) {
  make_before(f);
  ASSERT_TRUE(apply(release_v2()).has_value());
  ASSERT_EQ(backup_copies(f).size(), 3u);
  // The same release again: every file is right, nothing is dropped.
  ASSERT_TRUE(app::write_json_file(store, kStagedFile, Staged{1, "stable", 2, std::string(64, '2')}));
  std::vector<ApplyEvent::Kind> kinds;
  auto again = apply(release_v2(), false, [&](const ApplyEvent& e) {
    kinds.push_back(e.kind);
    return false;
  });
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(kinds,
            (std::vector<ApplyEvent::Kind>{ApplyEvent::Kind::AppliedWritten, ApplyEvent::Kind::LedgerWritten,
                                           ApplyEvent::Kind::BackupsWritten}));
  EXPECT_EQ(record<Backups>(kBackupsFile), (Backups{1, 2, {}}));
  // No copy is left behind unlisted by the rewritten record.
  EXPECT_TRUE(backup_copies(f).empty());
  EXPECT_FALSE(app::json_file_exists(store, kStagedFile));
  EXPECT_EQ(record<Ledger>(kLedgerFile), ledger_v2());
}

TEST_F(OverlayApply, UpscalerFilesFollowTheChoiceUnlessPresent) {
  Release r = release_v2();
  r.files = {plan(kUpscaler, "OPTIONAL", "dlss", "upscaler v2")};
  // Not chosen and absent: not applied, not listed, not downloaded.
  auto none = files_to_download(ctx, r, false);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  auto plain = apply(r, false);
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(plain->applied.files.empty());
  EXPECT_FALSE(get_file(f.game / kUpscaler));
  EXPECT_EQ(existing_release_bytes(ctx, r, true), 0u);

  // Present from before: kept current like any other file even without the choice.
  put_file(f.game / kUpscaler, "upscaler v1");
  put_file(f.game / (std::string(kUpscaler) + ".qlmnew"), "upscaler v2");
  auto download = files_to_download(ctx, r, false);
  ASSERT_TRUE(download.has_value());
  EXPECT_EQ(download->size(), 1u);
  EXPECT_EQ(existing_release_bytes(ctx, r, false), 0u);  // the estimate skips the group without the choice
  EXPECT_EQ(existing_release_bytes(ctx, r, true), 11u);
  auto present = apply(r, false);
  ASSERT_TRUE(present.has_value());
  ASSERT_EQ(present->applied.files.size(), 1u);
  EXPECT_EQ(get_file(f.game / kUpscaler), "upscaler v2");
}

TEST_F(OverlayApply, RightContentInAnUntrustedFileIsReplaced) {
  Release r = release_v2();
  r.files = {plan(kTransport, "TRANSPORT_MODULE", "base", "transport v2")};
  put_file(f.game / kTransport, "transport v2");
  std::filesystem::create_hard_link(f.game / kTransport, temp.path() / "second-link");
  auto download = files_to_download(ctx, r, false);
  ASSERT_TRUE(download.has_value());
  ASSERT_EQ(download->size(), 1u);
  // Without its staged copy the apply refuses before any journal.
  auto refused = apply(r);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), ApplyError::StagedFile);
  EXPECT_FALSE(app::json_file_exists(store, kJournalFile));
  put_file(f.game / (std::string(kTransport) + ".qlmnew"), "transport v2");
  ASSERT_TRUE(apply(r).has_value());
  EXPECT_EQ(std::filesystem::hard_link_count(f.game / kTransport), 1u);
  // The content was identical before the overlay wrote it, yet it was written: it is in the ledger.
  EXPECT_EQ(record<Ledger>(kLedgerFile)->files.size(), 1u);
}

TEST_F(OverlayApply, LedgerDecidesWhatLeavesWithTheRelease) {
  // Three files the overlay wrote and the release drops: one still as written, one the player
  // changed, one already gone; and one file identical before the overlay ever wrote it.
  Release r = release_v2();
  r.files = {plan(kProxy, "UDP_PROXY", "base", "proxy")};
  put_file(f.game / kProxy, "proxy");
  put_file(f.game / kAdmission, "admission key v1");
  put_file(f.game / kAshveil, "edited by the player");
  Ledger old;
  old.files = {{kAdmission, sha256_hex("admission key v1")},
               {kAshveil, sha256_hex("ashveil v1")},
               {kTransport, sha256_hex("transport v1")}};
  ASSERT_TRUE(app::write_json_file(store, kLedgerFile, old));
  auto result = apply(r);
  ASSERT_TRUE(result.has_value()) << apply_error_name(result.error());
  EXPECT_FALSE(get_file(f.game / kAdmission));
  EXPECT_EQ(get_file(f.game / (std::string(kAdmission) + ".qlmbak")), "admission key v1");
  EXPECT_EQ(get_file(f.game / kAshveil), "edited by the player");
  EXPECT_EQ(result->ledger, (Ledger{1, {{kAshveil, sha256_hex("ashveil v1")}}}));
  EXPECT_EQ(record<Backups>(kBackupsFile), (Backups{1, 2, {kAdmission}}));

  // Once the player restores the content, the next apply moves it aside.
  put_file(f.game / kAshveil, "ashveil v1");
  auto later = apply(r);
  ASSERT_TRUE(later.has_value());
  EXPECT_FALSE(get_file(f.game / kAshveil));
  EXPECT_TRUE(later->ledger.files.empty());
}

TEST_F(OverlayApply, LedgerPathsIgnoreLetterCase) {
  Release r = release_v2();
  r.files = {plan(kAshveil, "INTERNAL_SERVER", "base", "ashveil v2")};
  put_file(f.game / kAshveil, "ashveil v1");
  put_file(f.game / (std::string(kAshveil) + ".qlmnew"), "ashveil v2");
  Ledger old;
  old.files = {{"morrow/binaries/win64/ASHVEIL.dll", sha256_hex("ashveil v1")},
               {"MORROW/Binaries/Win64/Ashveil.DLL", sha256_hex("older")}};
  ASSERT_TRUE(app::write_json_file(store, kLedgerFile, old));
  auto result = apply(r);
  ASSERT_TRUE(result.has_value());
  // One entry, spelled as the release spells it; no removal for the other spellings.
  EXPECT_EQ(result->ledger, (Ledger{1, {{kAshveil, sha256_hex("ashveil v2")}}}));
  EXPECT_EQ(record<Backups>(kBackupsFile)->paths, (std::vector<std::string>{kAshveil}));
}

// Two names of one entry (as on a file system that ignores case) are one file the release keeps.
TEST_F(OverlayApply, ARemovalNeverTakesTheFileTheReleaseKeeps) {
  const std::string old_spelling = "Morrow/Binaries/Win64/ASHVEILTRANSPORT.dll";
  Release r = release_v2();
  r.files = {plan(kTransport, "TRANSPORT_MODULE", "base", "transport v2")};
  put_file(f.game / old_spelling, "transport v2");
  put_file(f.game / (std::string(kTransport) + ".qlmnew"), "transport v2");
  ASSERT_TRUE(
      app::write_json_file(store, kLedgerFile, Ledger{1, {{old_spelling, sha256_hex("transport v2")}}}));
  // Once the release's file is placed, the old spelling leads to it: moving that name aside
  // would take the release's file away where case is ignored.
  auto result = apply(r, false, [&](const ApplyEvent& e) {
    if (e.kind == ApplyEvent::Kind::Placed) {
      std::filesystem::remove(f.game / old_spelling);
      std::filesystem::create_hard_link(f.game / kTransport, f.game / old_spelling);
    }
    return false;
  });
  ASSERT_TRUE(result.has_value()) << apply_error_name(result.error());
  EXPECT_EQ(get_file(f.game / kTransport), "transport v2");
  EXPECT_EQ(get_file(f.game / old_spelling), "transport v2");
  EXPECT_FALSE(get_file(f.game / (old_spelling + ".qlmbak")));
}

TEST_F(OverlayApply, RefusalsLeaveTheFolderUntouched) {
  bool planted = true;  // whether a case's link could be made
  struct Case {
    const char* name;
    std::function<void(Release&)> change;
    ApplyError error;
  };
  const Case cases[] = {
      {"journal present", [&](Release&) { test::write_file(f.state / "journal.json", "{"); },
       ApplyError::JournalPresent},
      {"unreadable ledger", [&](Release&) { test::write_file(f.state / "ledger.json", R"({"version":1})"); },
       ApplyError::StateFile},
      {"truncated ledger",
       [&](Release&) { test::write_file(f.state / "ledger.json", R"({"version":1,"files":[)"); },
       ApplyError::StateFile},
      {"missing staged copy",
       [&](Release&) { std::filesystem::remove(f.game / (std::string(kPak) + ".qlmnew")); },
       ApplyError::StagedFile},
      {"changed staged copy", [&](Release&) { put_file(f.game / (std::string(kPak) + ".qlmnew"), "other"); },
       ApplyError::StagedFile},
      {"digest in capitals",
       [&](Release& r) {
         for (auto& c : r.files[0].sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       },
       ApplyError::StagedFile},
      {"protected path", [&](Release& r) { r.files[1].path = "Morrow/Binaries/Win64/dxgi.dll"; },
       ApplyError::UnsafePath},
      {"path with dot segment", [&](Release& r) { r.files[1].path = "Morrow/../x.dll"; },
       ApplyError::UnsafePath},
      {"linked folder",
       [&](Release&) {
         std::filesystem::create_directories(temp.path() / "elsewhere");
         std::filesystem::rename(f.game / "Morrow/Content", temp.path() / "elsewhere/Content");
         planted = test::make_link(temp.path() / "elsewhere/Content", f.game / "Morrow/Content", true);
       },
       ApplyError::UnsafePath},
      {"linked staged copy",
       [&](Release&) {
         const auto copy = f.game / (std::string(kAshveil) + ".qlmnew");
         std::filesystem::rename(copy, temp.path() / "real.qlmnew");
         planted = test::make_link(temp.path() / "real.qlmnew", copy, false);
       },
       ApplyError::UnsafePath},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(f.game);
    std::filesystem::remove_all(f.state);
    make_before(f);
    Release r = release_v2();
    planted = true;
    c.change(r);
    if (!planted) {
      // Wine's CreateSymbolicLinkW makes no link: that refusal cannot be set up there.
      EXPECT_TRUE(test::under_wine()) << "cannot make the link";
      continue;
    }
    const FolderState before = read_state(f);
    auto result = apply(r);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(read_state(f), before);
    if (c.error != ApplyError::JournalPresent) {
      EXPECT_FALSE(app::json_file_exists(store, kJournalFile));
    }
    EXPECT_EQ(record<Ledger>(kLedgerFile).value_or(Ledger{}),
              c.error == ApplyError::StateFile ? Ledger{} : ledger_v1());
  }
}

TEST_F(OverlayApply, DamagedAppliedRecordIsReplacedAtCommit) {
  make_before(f);
  test::write_file(f.state / "applied.json", R"({"version":1,"folder":)");
  ASSERT_TRUE(apply(release_v2()).has_value());
  bool after = false;
  EXPECT_EQ(whole_state_fault(f, after), "");
  EXPECT_TRUE(after);
}

TEST_F(OverlayApply, DownloadListAndSpaceEstimate) {
  make_before(f);
  auto list = files_to_download(ctx, release_v2(), false);
  ASSERT_TRUE(list.has_value());
  std::vector<std::string> paths;
  for (const auto& p : *list) paths.push_back(p.path);
  EXPECT_EQ(paths, (std::vector<std::string>{kAshveil, kTransport, kPak}));
  auto with_dlss = files_to_download(ctx, release_v2(), true);
  ASSERT_TRUE(with_dlss.has_value());
  EXPECT_EQ(with_dlss->size(), 4u);
  // Ashveil.dll v1, the proxy and pak v1 exist now.
  EXPECT_EQ(existing_release_bytes(ctx, release_v2(), false), 10u + 5u + 14u);
  Release bad = release_v2();
  bad.files[0].path = "Gravewind.exe";
  EXPECT_EQ(files_to_download(ctx, bad, false).error(), ApplyError::UnsafePath);
  EXPECT_EQ(existing_release_bytes(ctx, bad, false), 5u + 14u);
}

}  // namespace
}  // namespace qlm::overlay
