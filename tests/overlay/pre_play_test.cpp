// The controller's side of Play and of the player's verification: the integrity check that
// repairs a changed file, the check with the overlay off, a staged mandatory release, journal
// recovery, the upscaler rule, the verify outcomes, the follow-up after a base install and the
// readers other subsystems use.
#include <gtest/gtest.h>

#include <variant>

#include "overlay/applied_reads.hpp"
#include "overlay/channel_refresh.hpp"
#include "overlay/overlay_apply.hpp"
#include "overlay/pre_play.hpp"
#include "overlay/release_files.hpp"
#include "update_fixture.hpp"

namespace qlm::test {
namespace {

using overlay::VerifyOutcome;

// The held files: every applied file but the content pak, which its stamp vouches for unread.
constexpr std::size_t kHeld = 2;

std::size_t held_count(const overlay::PlayCheck& check) { return check && *check ? (*check)->size() : 0; }

TEST_F(UpdateFixture, PlayRepairsAChangedFileFirst) {
  auto release = sign_release("stable", 7, 5, release_files("seven"));
  apply_release(release);
  auto ok = overlay::before_play(controller, game);
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(held_count(ok), kHeld);
  ok = {};

  write_game_file(release.files[0].path, "changed by someone");
  auto refused = overlay::before_play(controller, game);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), "CORE_GAME_UPDATING");
  EXPECT_NE(log_text().find("integrity: mismatch; repair started, Play waits"), std::string::npos);
  ASSERT_TRUE(wait_jobs(4)) << log_text();
  EXPECT_EQ(game_file(release.files[0].path), release.files[0].content);
  ASSERT_EQ(host->history.size(), 2u);
  EXPECT_EQ(host->history[1].kind, downloads::OperationKind::repair);
  EXPECT_NE(log_text().find("apply: repair of sequence 7 completed"), std::string::npos);

  auto again = overlay::before_play(controller, game);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(held_count(again), kHeld);
  EXPECT_NE(log_text().find("before_play: mandatory=false staged_ready=false"), std::string::npos);
}

// A changed file that no repair can restore (the policy's channel has no verified release) is
// refused with what the player can do, every time, and no repair is started that would fail.
TEST_F(UpdateFixture, PlayWithAChangedFileAndNoReleaseToRepairFromIsRefused) {
  auto release = sign_release("stable", 7, 5, release_files("seven"));
  apply_release(release);
  write_game_file(release.files[0].path, "changed by someone");
  host->policy_channel = feed::kChannelBeta;
  host->confirmed = feed::kChannelBeta;
  const auto finished = jobs_finished();
  for (int play = 0; play < 3; ++play) {
    auto refused = overlay::before_play(controller, game);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), app::CodedError("CORE_GAME_FILES_OVERLAY_CHANGED", {{"count", "1"}}))
        << log_text();
    EXPECT_TRUE(idle());
  }
  EXPECT_EQ(jobs_finished(), finished);
  EXPECT_NE(log_text().find("integrity: mismatch; no verified release of beta to repair from; Play refused"),
            std::string::npos)
      << log_text();
  EXPECT_EQ(log_text().find("repair started, Play waits"), std::string::npos);
}

// With the overlay switched off the folder is still held to what was applied to it.
TEST_F(UpdateFixture, PlayWithTheOverlayOffStillChecksTheAppliedFiles) {
  auto release = sign_release("stable", 7, 5, release_files("seven"));
  apply_release(release);
  host->keys = false;
  auto ok = overlay::before_play(controller, game);
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(held_count(ok), kHeld);
  EXPECT_NE(log_text().find("before_play: overlay off (no key table); Play unchanged"), std::string::npos);
  ok = {};

  write_game_file(release.files[1].path, "another pak");
  auto refused = overlay::before_play(controller, game);
  ASSERT_FALSE(refused);
  // Only the overlay restores these files: the refusal is not the one a base repair answers.
  EXPECT_EQ(refused.error(), app::CodedError("CORE_GAME_FILES_OVERLAY_CHANGED", {{"count", "1"}}));
  EXPECT_TRUE(idle());

  // Another folder holds no record: nothing to check there.
  const auto other = temp.path() / "other";
  std::filesystem::create_directories(other);
  auto elsewhere = overlay::before_play(controller, other);
  ASSERT_TRUE(elsewhere);
  EXPECT_FALSE(*elsewhere);
}

TEST_F(UpdateFixture, PlayWithoutPinnedKeysForTheChannelLeavesPlayAlone) {
  // Without the approver the stable channel is not served; beta still is.
  host->table = feed::fixture::fixture_table();
  std::erase_if(*host->table, [](const feed::TrustedKey& k) { return k.kind == feed::KeyKind::Approval; });
  auto ok = overlay::before_play(controller, game);
  ASSERT_TRUE(ok);
  EXPECT_NE(log_text().find("refresh (play): channel_ready=false for stable; nothing asked"),
            std::string::npos);
  EXPECT_NE(log_text().find(
                "before_play: overlay off (channel not ready (not confirmed for this account, or its keys "
                "are not pinned)); Play unchanged"),
            std::string::npos);
}

TEST_F(UpdateFixture, AStagedMandatoryReleaseIsAppliedBeforePlayWithoutADownload) {
  apply_release(sign_release("stable", 7, 5, release_files("seven")));
  auto next = sign_release("stable", 8, 8, release_files("eight"));
  publish_release(*feed, next);
  ASSERT_TRUE(overlay::refresh_channel(*controller, false, "scheduler"));
  // The game runs while the job downloads: the files are staged and the apply waits.
  host->busy = true;
  ASSERT_TRUE(overlay::start_update(controller, true));
  ASSERT_TRUE(wait_jobs(3)) << log_text();
  EXPECT_NE(log_text().find("update finished: Waiting"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(state_folder / "staged.json"));
  EXPECT_EQ(applied()->sequence, 7u);

  EXPECT_EQ(overlay::before_play(controller, game).error().code(), "CORE_LAUNCH_ALREADY_RUNNING");
  host->busy = false;
  const auto requests = feed->requests().size();
  auto ok = overlay::before_play(controller, game);
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(held_count(ok), kHeld);
  EXPECT_EQ(applied()->sequence, 8u);
  // Only the feed check of Play went out; no file was fetched again.
  for (std::size_t i = requests; i < feed->requests().size(); ++i)
    EXPECT_EQ(feed->requests()[i].path.find("/files/"), std::string::npos) << feed->requests()[i].path;
  EXPECT_NE(log_text().find("before_play: mandatory=true staged_ready=true"), std::string::npos);
}

class InterruptedApply : public UpdateFixture {
 protected:
  // Release 7 applied, release 8 staged while the game ran, then its apply stopped after its
  // first file: the journal stays behind, as after a crash.
  void SetUp() override {
    UpdateFixture::SetUp();
    apply_release(sign_release("stable", 7, 5, release_files("seven")));
    publish_release(*feed, sign_release("stable", 8, 5, release_files("eight")));
    ASSERT_TRUE(overlay::refresh_channel(*controller, false, "scheduler"));
    host->busy = true;
    ASSERT_TRUE(overlay::start_update(controller, true));
    ASSERT_TRUE(wait_jobs(3));
    host->busy = false;
    auto stopped = overlay::apply_overlay_release(
        overlay::ApplyContext{game, state_folder}, *latest(), overlay::applied_folder_text(game), false,
        feed::fixture::kNow,
        [](const overlay::ApplyEvent& e) { return e.kind == overlay::ApplyEvent::Kind::Placed; });
    ASSERT_FALSE(stopped);
    ASSERT_TRUE(std::filesystem::exists(state_folder / "journal.json"));
  }
};

TEST_F(InterruptedApply, PlayRollsAnInterruptedApplyForward) {
  EXPECT_EQ(overlay::build_game_update_view(*controller).button, "updating");

  auto ok = overlay::before_play(controller, game);
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_NE(log_text().find("recover: RolledForward"), std::string::npos);
  EXPECT_EQ(applied()->sequence, 8u);
  EXPECT_FALSE(std::filesystem::exists(state_folder / "journal.json"));
}

// The job stages its entry before the journal; a kill leaves it for the recovery. The apply that
// Play rolls forward, or that committed just before the kill, gets its entry once; an apply the
// recovery does not finish gets none.
TEST_F(InterruptedApply, TheRecoveryThatFinishesAnApplyWritesItsEntryOnce) {
  const auto before = host->history.size();
  const overlay::HistorySummary eight{
      downloads::OperationKind::update, 40, latest()->release_version, 8, "stable", {}, feed::fixture::kNow};
  host->stage_history(eight);
  ASSERT_TRUE(overlay::before_play(controller, game));
  EXPECT_NE(log_text().find("recover: RolledForward"), std::string::npos);
  ASSERT_EQ(host->history.size(), before + 1);
  EXPECT_EQ(host->history.back(), eight);
  EXPECT_FALSE(host->staged);

  // Committed, then killed before the entry: the next recovery adds it.
  host->history.pop_back();
  host->stage_history(eight);
  ASSERT_TRUE(overlay::before_play(controller, game));
  ASSERT_EQ(host->history.size(), before + 1);
  EXPECT_EQ(host->history.back(), eight);
  ASSERT_TRUE(overlay::before_play(controller, game));
  EXPECT_EQ(host->history.size(), before + 1);

  // The staged entry of an apply that never committed (another time than the applied record's).
  auto other = eight;
  other.completed_at += 60;
  host->stage_history(other);
  ASSERT_TRUE(overlay::before_play(controller, game));
  EXPECT_EQ(host->history.size(), before + 1);
  EXPECT_FALSE(host->staged);
}

// The job the downloads page resumes over that journal: its own recovery rolls the apply forward
// and settles the entry; the job then ends there, and the sequence keeps its one entry (applied
// again, it was recorded a second time, as a repair of nothing).
TEST_F(InterruptedApply, AJobWhoseRecoveryFinishesTheReleaseRecordsItOnce) {
  const auto before = host->history.size();
  const overlay::HistorySummary eight{
      downloads::OperationKind::update, 40, latest()->release_version, 8, "stable", {}, feed::fixture::kNow};
  host->stage_history(eight);
  const auto finished = jobs_finished();
  const auto requests = feed->requests().size();
  ASSERT_TRUE(overlay::start_update(controller, true));
  ASSERT_TRUE(wait_jobs(finished + 2)) << log_text();
  EXPECT_EQ(applied()->sequence, 8u);
  EXPECT_FALSE(std::filesystem::exists(state_folder / "journal.json"));
  ASSERT_EQ(host->history.size(), before + 1) << log_text();
  EXPECT_EQ(host->history.back(), eight);
  EXPECT_FALSE(host->staged);
  const auto view = controller->view_copy();
  EXPECT_EQ(view.last_job, overlay::LastJob::applied);
  EXPECT_FALSE(view.last_error);
  for (std::size_t i = requests; i < feed->requests().size(); ++i)
    EXPECT_EQ(feed->requests()[i].path.find("/files/"), std::string::npos) << feed->requests()[i].path;
  EXPECT_EQ(overlay::build_game_update_view(*controller).button, "play");
}

// A journal that is not the record can never be resolved. Kept, it held Play at
// CORE_GAME_UPDATING for good (every repair failed on it); now it is set aside, and what the
// applied record proves of the folder decides: the intact folder plays at once.
TEST_F(UpdateFixture, ADamagedJournalIsSetAsideAndAnIntactFolderPlays) {
  apply_release(sign_release("stable", 7, 5, release_files("seven")));
  const auto journal = state_folder / "journal.json";
  for (const std::string damage : {"cut", "other record", "folder"}) {
    SCOPED_TRACE(damage);
    if (damage == "cut") write_file(journal, R"({"version":1,"sequence":8,"files":[{"pa)");
    if (damage == "other record") write_file(journal, R"([1,2,3])");
    if (damage == "folder") std::filesystem::create_directories(journal / "inside");
    EXPECT_EQ(overlay::build_game_update_view(*controller).button, "updating");
    auto ok = overlay::before_play(controller, game);
    ASSERT_TRUE(ok) << ok.error().text();
    EXPECT_EQ(held_count(ok), kHeld);
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_TRUE(std::filesystem::exists(state_folder / "journal.json.bad"));
    EXPECT_NE(log_text().find("recover: RolledBack"), std::string::npos);
    EXPECT_EQ(overlay::build_game_update_view(*controller).button, "play");
    std::filesystem::remove_all(state_folder / "journal.json.bad");
  }
}

// The apply was cut after its first file and its journal damaged: the folder is neither release,
// so Play starts a repair once; after it the player plays the release that was being applied.
TEST_F(InterruptedApply, ADamagedJournalOfAHalfDoneApplyEndsInARepairThatPlays) {
  const auto next_files = release_files("eight");
  const auto journal = state_folder / "journal.json";
  const auto bytes = read_file(journal);
  write_file(journal, bytes.substr(0, bytes.size() / 2));

  const auto finished = jobs_finished();
  auto refused = overlay::before_play(controller, game);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), "CORE_GAME_UPDATING");
  EXPECT_NE(log_text().find("recover: NeedsRepair"), std::string::npos);
  ASSERT_TRUE(wait_jobs(finished + 2)) << log_text();
  EXPECT_EQ(controller->view_copy().last_error, std::nullopt);
  auto ok = overlay::before_play(controller, game);
  ASSERT_TRUE(ok) << ok.error().text() << log_text();
  EXPECT_EQ(applied()->sequence, 8u);
  for (const auto& f : next_files) EXPECT_EQ(game_file(f.path), f.content) << f.path;
  EXPECT_EQ(read_file(state_folder / "journal.json.bad"), bytes.substr(0, bytes.size() / 2));
}

TEST_F(UpdateFixture, TheUpscalerChoiceFetchesItsFilesOnceThenRefusesPlay) {
  auto files = release_files("seven");
  files.push_back(dlss_file("seven"));
  auto release = sign_release("stable", 7, 5, files);
  apply_release(release);
  EXPECT_FALSE(std::filesystem::exists(game / files[3].path));

  host->dlss = true;
  // The file server cannot give the upscaler file: the fetch fails.
  feed->fault(content_sha(files[3].content), fakes::ContentHost::status(404));
  auto first = overlay::before_play(controller, game);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().code(), "CORE_GAME_UPDATING");
  EXPECT_NE(
      log_text().find("before_play: DLSS chosen; 1 dlss file(s) of the release not installed; fetching them"),
      std::string::npos);
  ASSERT_TRUE(wait_jobs(3));
  EXPECT_EQ(overlay::build_game_update_view(*controller).paused, "CORE_GAME_UPDATE_NETWORK");

  auto second = overlay::before_play(controller, game);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code(), "CORE_GAME_DLSS_UNAVAILABLE");
  EXPECT_NE(log_text().find("still missing after a fetch; Play refused"), std::string::npos);

  // The next Play tries once more, and this time the file arrives.
  auto third = overlay::before_play(controller, game);
  ASSERT_FALSE(third);
  ASSERT_TRUE(wait_jobs(5)) << log_text();
  EXPECT_EQ(game_file(files[3].path), files[3].content);
  auto fourth = overlay::before_play(controller, game);
  ASSERT_TRUE(fourth) << fourth.error().text();
  EXPECT_NE(log_text().find("before_play: DLSS chosen; the dlss group is installed"), std::string::npos);
  EXPECT_EQ(overlay::applied_capabilities(*controller), (std::vector<std::string>{"dlss", "reflex"}));
}

TEST_F(UpdateFixture, VerifyAnswersEachSituation) {
  EXPECT_EQ(overlay::verify_overlay(controller), VerifyOutcome::nothing_applied);
  auto release = sign_release("stable", 7, 5, release_files("seven"));
  apply_release(release);
  EXPECT_EQ(overlay::verify_overlay(controller), VerifyOutcome::verified);

  host->busy = true;
  EXPECT_EQ(overlay::verify_overlay(controller).error().code(), "CORE_LAUNCH_ALREADY_RUNNING");
  host->busy = false;
  host->trusted = false;
  EXPECT_EQ(overlay::verify_overlay(controller).error().code(), "CORE_GAME_GRAVEWIND_FOLDER_UNSAFE");
  host->trusted = true;
  {
    auto held = host->gate.try_acquire();
    EXPECT_EQ(overlay::verify_overlay(controller).error().code(), "CORE_GAME_UPDATING");
  }

  write_game_file(release.files[2].path, "a foreign starter");
  host->turn = false;
  EXPECT_EQ(overlay::verify_overlay(controller), VerifyOutcome::queued);
  host->turn = true;
  EXPECT_EQ(overlay::verify_overlay(controller), VerifyOutcome::repairing);
  ASSERT_TRUE(wait_jobs(4));
  EXPECT_EQ(overlay::verify_overlay(controller), VerifyOutcome::verified);

  host->folder.reset();
  auto no_folder = overlay::verify_overlay(controller);
  EXPECT_EQ(no_folder.error().code(), "CORE_LAUNCH_INSTALL_MISSING_LOCATE");
}

TEST_F(UpdateFixture, AfterABaseInstallTheUpdateStartsForThatFolderOnly) {
  publish_release(*feed, sign_release("stable", 7, 5, release_files("seven")));
  const auto other = temp.path() / "elsewhere";
  std::filesystem::create_directories(other);
  EXPECT_EQ(overlay::after_base_install(controller, other).error().code(),
            "CORE_GAME_GRAVEWIND_STARTER_MISSING");
  EXPECT_EQ(host->policy_asks.load(), 0);

  ASSERT_TRUE(overlay::after_base_install(controller, game / "." / "Morrow" / ".."));
  EXPECT_EQ(host->policy_asks.load(), 1);
  ASSERT_TRUE(wait_jobs(2)) << log_text();
  EXPECT_EQ(applied()->sequence, 7u);
  EXPECT_NE(log_text().find("after base install: channel=stable resolved; starting the update"),
            std::string::npos);
}

TEST_F(UpdateFixture, TheReadersOfTheAppliedRelease) {
  EXPECT_EQ(overlay::installed_overlay_version(*controller), std::nullopt);
  EXPECT_TRUE(overlay::applied_capabilities(*controller).empty());
  apply_release(sign_release("stable", 7, 5, release_files("seven")));
  EXPECT_EQ(overlay::installed_overlay_version(*controller), "1.7.0");
  // "dlss" only comes with upscaler files, which this release has none of.
  EXPECT_EQ(overlay::applied_capabilities(*controller), std::vector<std::string>{"reflex"});
  auto starter = overlay::read_applied_record(*controller, game);
  ASSERT_TRUE(std::holds_alternative<overlay::StarterEntry>(starter));
  EXPECT_EQ(std::get<overlay::StarterEntry>(starter).sha256, content_sha("starter seven"));
  EXPECT_TRUE(std::holds_alternative<overlay::NoAppliedRecord>(
      overlay::read_applied_record(*controller, temp.path())));
  // Without the keys of its channel the applied release is not vouched for.
  host->keys = false;
  EXPECT_TRUE(overlay::applied_capabilities(*controller).empty());
  EXPECT_EQ(overlay::installed_overlay_version(*controller), std::nullopt);
}

}  // namespace
}  // namespace qlm::test
