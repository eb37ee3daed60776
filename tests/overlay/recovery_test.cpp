// Interrupted applies and their recovery: an apply stopped, killed or starved of disk at every
// step ends, after resolve_journal, wholly before or wholly after, with records that agree and
// every backup listed or gone; damaged journals, staged copies and backups are handled without
// deleting anything that cannot be proved the overlay's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "overlay/journal_recovery.hpp"
#include "overlay/overlay_apply.hpp"
#include "overlay_fixture.hpp"
#include "support/temp_folder.hpp"

namespace qlm::overlay {
namespace {

using namespace fixture;
using Kind = ApplyEvent::Kind;

constexpr std::size_t kEventsOfV2 = 11;  // journal, 3 × (backup, place), 1 removal, 3 commit writes

// Runs the body in a child process and answers how it ended.
template <typename F>
int in_child(F body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int code = body();
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

class OverlayRecovery : public ::testing::Test {
 protected:
  test::TempFolder temp;
  Folders f{temp.path() / "game", temp.path() / "state"};
  ApplyContext ctx{f.game, f.state};
  app::JsonFileStore store{f.state};

  std::expected<ApplyResult, ApplyError> apply(const ApplyCallback& cb = {}) {
    return apply_overlay_release(ctx, release_v2(), f.game.string(), false, 1700000100, cb);
  }
  void reset() {
    std::filesystem::remove_all(f.game);
    std::filesystem::remove_all(f.state);
    make_before(f);
  }
  // Stops the apply with the callback at the given event.
  void stop_at(std::size_t at) {
    std::size_t seen = 0;
    auto r = apply([&](const ApplyEvent&) { return seen++ == at; });
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), ApplyError::Stopped);
  }
  // Resolves and checks the whole state; a folder left before is applied again from its staged files.
  void expect_whole_after_recovery(RecoverOutcome expected) {
    auto outcome = resolve_journal(ctx);
    ASSERT_TRUE(outcome.has_value()) << apply_error_name(outcome.error());
    EXPECT_EQ(*outcome, expected) << recover_outcome_name(*outcome);
    bool after = false;
    EXPECT_EQ(whole_state_fault(f, after), "");
    if (!after) {
      ASSERT_TRUE(apply().has_value());
      EXPECT_EQ(whole_state_fault(f, after), "");
      EXPECT_TRUE(after);
    }
  }
};

TEST_F(OverlayRecovery, NoJournalIsNothing) {
  make_before(f);
  const auto before = read_state(f);
  EXPECT_EQ(resolve_journal(ctx), RecoverOutcome::Nothing);
  EXPECT_EQ(read_state(f), before);
}

TEST_F(OverlayRecovery, CrashPointTable) {
  enum class Mode { Stop, Kill, FullDisk };
  for (Mode mode : {Mode::Stop, Mode::Kill, Mode::FullDisk}) {
    // Full disk also before the first step: the journal itself cannot be written.
    const std::size_t first = mode == Mode::FullDisk ? 0 : 1;
    for (std::size_t point = first; point <= kEventsOfV2; ++point) {
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << " after event " << point);
      reset();
      if (mode == Mode::Stop) {
        stop_at(point - 1);
      } else {
        const int status = in_child([&] {
          std::size_t seen = 0;
          auto at_event = [&](const ApplyEvent&) {
            if (++seen < point) return false;
            if (mode == Mode::Kill) ::raise(SIGKILL);
            // From here on every record write fails as on a full disk; renames still work.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit tiny{1, 1};
            ::setrlimit(RLIMIT_FSIZE, &tiny);
            return false;
          };
          if (mode == Mode::FullDisk && point == 0) at_event(ApplyEvent{Kind::JournalWritten, 0});
          auto r = apply(at_event);
          return r ? 0 : 10 + static_cast<int>(r.error());
        });
        if (mode == Mode::Kill) {
          EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        } else {
          ASSERT_TRUE(WIFEXITED(status));
          // The last event follows the last record write, so the commit still ends there.
          const int code = WEXITSTATUS(status);
          EXPECT_TRUE(point == kEventsOfV2 ? code == 0 : code == 10 + static_cast<int>(ApplyError::StateFile))
              << code;
        }
      }
      const bool journal_written = mode == Mode::FullDisk ? point >= 1 : true;
      const bool committed = mode == Mode::FullDisk && point == kEventsOfV2;
      expect_whole_after_recovery(!journal_written || committed ? RecoverOutcome::Nothing
                                                                : RecoverOutcome::RolledForward);
    }
  }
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
      {"backup changed", [&] { put_file(f.game / (std::string(kAshveil) + ".qlmbak"), "not what was there"); }},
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

TEST_F(OverlayRecovery, LinkPlantedMidApplyIsRefused) {
  make_before(f);
  const auto outside = temp.path() / "outside.dll";
  put_file(outside, "not a game file");
  // Between the journal write and the first move, Ashveil.dll becomes a link out of the folder.
  auto r = apply([&](const ApplyEvent& e) {
    if (e.kind == Kind::JournalWritten) {
      std::filesystem::remove(f.game / kAshveil);
      std::filesystem::create_symlink(outside, f.game / kAshveil);
    }
    return false;
  });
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

TEST_F(OverlayRecovery, RecoveryItselfInterruptedStartsAgain) {
  make_before(f);
  stop_at(3);
  // A recovery killed at its commit leaves the journal; the next one commits again.
  const int status = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit tiny{1, 1};
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    auto o = resolve_journal(ctx);
    return o ? 0 : 10 + static_cast<int>(o.error());
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 10 + static_cast<int>(ApplyError::StateFile));
  EXPECT_TRUE(app::json_file_exists(store, kJournalFile));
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
  std::filesystem::create_symlink(outside, f.game / "Morrow/Binaries/Win64/AshveilTransport.dll.qlmbak");
  ASSERT_TRUE(app::write_json_file(store, kBackupsFile,
                                   Backups{1, 1, {kProxy, kTransport, "Gravewind.exe", "../keep", kAdmission}}));
  EXPECT_TRUE(clear_backups(ctx));
  EXPECT_FALSE(get_file(copy));
  EXPECT_EQ(get_file(outside), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(f.game / "Morrow/Binaries/Win64/AshveilTransport.dll.qlmbak"));
}

}  // namespace
}  // namespace qlm::overlay
