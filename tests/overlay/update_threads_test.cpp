// The controller's threads: the scheduler's timing on an injected sleep, its start-up recovery
// and history seeding, the pass after a game exit, the consent step and the backup clean-up when
// a game starts.
#include <gtest/gtest.h>

#include "launch/adapters/adapter_records.hpp"
#include "downloads/download_manager.hpp"
#include "overlay/channel_refresh.hpp"
#include "overlay/update_threads.hpp"
#include "overlay/update_view.hpp"
#include "update_fixture.hpp"

namespace qlm::test {
namespace {

using std::chrono::milliseconds;

// A scheduler timing whose sleeps only record themselves; the launcher closes after `sleeps`.
struct RecordedTiming {
  std::mutex mutex;
  std::vector<milliseconds> slept;
  std::size_t close_after = 0;

  overlay::SchedulerTiming timing(std::uint16_t r) {
    overlay::SchedulerTiming t;
    t.random = [r] { return r; };
    t.sleep = [this](milliseconds span) {
      std::lock_guard lock(mutex);
      slept.push_back(span);
    };
    t.closing = [this] {
      std::lock_guard lock(mutex);
      return slept.size() >= close_after;
    };
    return t;
  }
};

TEST_F(UpdateFixture, TheSchedulerChecksAfterEightSecondsThenEveryTwelveToEighteenMinutes) {
  publish_release(*feed, sign_release("stable", 7, 5, release_files("seven")));
  host->auto_update = false;  // only the checks, no job
  RecordedTiming recorded;
  // r = 400 gives 720 + 400 mod 361 = 759 steps of one second; close after two waits and a bit.
  recorded.close_after = 1 + 759 + 10;
  overlay::update_scheduler_loop(controller, nullptr, recorded.timing(400));

  ASSERT_EQ(recorded.slept.size(), recorded.close_after);
  EXPECT_EQ(recorded.slept[0], milliseconds(8000));
  for (std::size_t i = 1; i < recorded.slept.size(); ++i)
    ASSERT_EQ(recorded.slept[i], milliseconds(1000)) << i;
  // One check before the first wait, one after it.
  EXPECT_EQ(feed->count("GET", index_path("stable")), 2u);

  // The wait is drawn from 720 to 1080 steps.
  for (const auto& [r, steps] : std::vector<std::pair<std::uint16_t, std::size_t>>{
           {0, 720}, {360, 1080}, {361, 720}, {65535, 720 + 65535 % 361}}) {
    RecordedTiming one;
    one.close_after = 1 + steps;
    host->keys = false;  // nothing asked
    overlay::update_scheduler_loop(controller, nullptr, one.timing(r));
    EXPECT_EQ(one.slept.size(), 1 + steps) << r;
  }
}

TEST_F(UpdateFixture, ClosingDuringTheFirstWaitStillRecoversAndSeedsButChecksNothing) {
  apply_release(sign_release("stable", 7, 5, release_files("seven")));
  feed->clear_requests();
  auto downloads = std::make_shared<downloads::DownloadManager>(
      downloads::DownloadHistory::load(temp.path() / "downloads"));
  RecordedTiming recorded;
  recorded.close_after = 1;
  overlay::update_scheduler_loop(controller, downloads, recorded.timing(0));
  EXPECT_EQ(recorded.slept.size(), 1u);
  EXPECT_EQ(feed->requests().size(), 0u);
  EXPECT_NE(log_text().find("recover: Nothing"), std::string::npos);
  const auto entries = downloads->history().entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].game_id, "gravewind");
  EXPECT_EQ(entries[0].kind.value, downloads::OperationKind::update);
  EXPECT_EQ(entries[0].version, "1.7.0");
  EXPECT_EQ(entries[0].sequence, 7u);
  EXPECT_EQ(entries[0].channel, "stable");
  const auto record = applied();
  EXPECT_EQ(entries[0].completed_at, record->applied_at);
  std::uint64_t bytes = 0;
  for (const auto& f : record->files) bytes += f.size;
  EXPECT_EQ(entries[0].bytes, bytes);
  EXPECT_TRUE(downloads->history().file().seeded);
}

TEST_F(UpdateFixture, TheSchedulerRunsOnItsThreadAndEndsWhenTheLauncherCloses) {
  publish_release(*feed, sign_release("stable", 7, 5, release_files("seven")));
  struct Flags {
    std::atomic<bool> closing{false};
    std::atomic<bool> ended{false};
  };
  auto flags = std::make_shared<Flags>();
  overlay::SchedulerTiming timing;
  timing.first_wait = milliseconds(10);
  timing.step = milliseconds(5);
  timing.closing = [flags] {
    if (!flags->closing.load()) return false;
    flags->ended = true;  // the loop returns right after it sees the flag
    return true;
  };
  overlay::start_update_scheduler(controller, nullptr, timing);
  // The first check installs the release in the background.
  ASSERT_TRUE(wait_jobs(2)) << log_text();
  EXPECT_EQ(applied()->sequence, 7u);
  flags->closing = true;
  for (int i = 0; i < 2000 && !flags->ended; ++i) std::this_thread::sleep_for(milliseconds(5));
  EXPECT_TRUE(flags->ended);
}

TEST_F(UpdateFixture, AGameExitWithCodeThreeAsksForANewerReleaseOrMarksTheFeedStale) {
  apply_release(sign_release("stable", 7, 5, release_files("seven")));
  overlay::run_update_scheduler(controller, 3);
  EXPECT_TRUE(controller->view_copy().stale_feed);
  auto view = overlay::build_game_update_view(*controller);
  EXPECT_NE(std::find(view.notices.begin(), view.notices.end(), "staleFeed"), view.notices.end());

  // Any other code is an ordinary check, which leaves the mark alone.
  overlay::run_update_scheduler(controller, 0);
  EXPECT_TRUE(controller->view_copy().stale_feed);

  // A newer release on exit code 3: a forced update, and the refresh clears the mark.
  host->auto_update = false;
  publish_release(*feed, sign_release("stable", 8, 5, release_files("eight")));
  overlay::start_overlay_exit_pass(controller, "gravewind", 3);
  ASSERT_TRUE(host->wait_for([&] { return applied() && applied()->sequence == 8 && idle(); })) << log_text();
  EXPECT_FALSE(controller->view_copy().stale_feed);
}

TEST_F(UpdateFixture, TheConsentStepAsksThePolicyThenSchedules) {
  publish_release(*feed, sign_release("stable", 7, 5, release_files("seven")));
  overlay::run_consent_update_step(controller);
  EXPECT_EQ(host->policy_asks.load(), 1);
  EXPECT_NE(log_text().find("refresh (consent): channel=stable"), std::string::npos);
  ASSERT_TRUE(wait_jobs(2)) << log_text();
}

TEST_F(UpdateFixture, AStartedGameClearsTheBackupsOfTheLastApply) {
  apply_release(sign_release("stable", 7, 5, release_files("seven")));
  apply_release(sign_release("stable", 8, 5, release_files("eight")));
  const auto dll = release_files("x")[0].path;
  ASSERT_TRUE(std::filesystem::exists(game / (dll + ".qlmbak")));
  ASSERT_TRUE(std::filesystem::exists(state_folder / "backups.json"));
  overlay::clear_overlay_backups_on_start(*controller, "gravewind");
  EXPECT_FALSE(std::filesystem::exists(game / (dll + ".qlmbak")));
  EXPECT_FALSE(std::filesystem::exists(state_folder / "backups.json"));
  EXPECT_EQ(game_file(dll), release_files("eight")[0].content);
}

}  // namespace
}  // namespace qlm::test
