// The update road end to end against a TLS feed signed with the tests' keys: refresh, verify,
// download, stage, apply; the rollback floor and the feed's refusals; a paused and resumed
// download; the job's own failures.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "overlay/applied_reads.hpp"
#include "overlay/channel_refresh.hpp"
#include "overlay/release_files.hpp"
#include "overlay/update_job.hpp"
#include "overlay/update_view.hpp"
#include "update_fixture.hpp"
#include "support/eventually.hpp"
#include "support/latch.hpp"

namespace qlm::test {
namespace {

using overlay::FeedCheckError;

TEST_F(UpdateFixture, NewReleaseIsFetchedVerifiedDownloadedStagedAndApplied) {
  auto release = sign_release("stable", 7, 5, release_files("seven"));
  apply_release(release);

  for (const auto& f : release.files) EXPECT_EQ(game_file(f.path), f.content) << f.path;
  EXPECT_FALSE(std::filesystem::exists(state_folder / "staged.json"));
  EXPECT_FALSE(std::filesystem::exists(state_folder / "journal.json"));
  ASSERT_TRUE(latest());
  EXPECT_EQ(latest()->sequence, 7u);
  EXPECT_EQ(latest()->release_version, "1.7.0");
  // The starter and the game executable are pinned by the guard but map to no checked file.
  EXPECT_EQ(latest()->informational, 2u);
  EXPECT_TRUE(std::filesystem::exists(state_folder / "floor-stable.json"));
  EXPECT_EQ(applied()->folder, overlay::applied_folder_text(game));

  const auto view = overlay::build_game_update_view(*controller);
  EXPECT_TRUE(view.enabled);
  EXPECT_EQ(view.button, "play");
  EXPECT_EQ(view.last_job, "applied");
  EXPECT_EQ(view.jobs_finished, 2u);
  EXPECT_EQ(view.version, "1.7.0");
  EXPECT_FALSE(view.mandatory);
  // The guard's own artifacts are the game's files, not extra ones: a clean folder has no notice.
  EXPECT_EQ(view.notices, std::vector<std::string>{});
  // An extra library in the executable's folder and an extra Ashveil pak are.
  write_game_file("Morrow/Binaries/Win64/extra.dll", "x");
  write_game_file("Morrow/Content/Paks/zzz_ashveil_extra_P.pak", "p");
  EXPECT_EQ(overlay::build_game_update_view(*controller).notices, std::vector<std::string>{"informational"});
  std::filesystem::remove(game / "Morrow/Binaries/Win64/extra.dll");
  std::filesystem::remove(game / "Morrow/Content/Paks/zzz_ashveil_extra_P.pak");

  ASSERT_EQ(host->history.size(), 1u);
  EXPECT_EQ(host->history[0].kind, downloads::OperationKind::install);
  EXPECT_EQ(host->history[0].sequence, 7u);
  EXPECT_EQ(host->history[0].channel, "stable");
  EXPECT_EQ(host->history[0].files.size(), 3u);
  const auto log = log_text();
  EXPECT_NE(log.find("feed check (scheduler, stable): sequence 7"), std::string::npos) << log;
  EXPECT_NE(log.find("apply: install of sequence 7 completed"), std::string::npos) << log;
  EXPECT_NE(log.find("update finished: Applied"), std::string::npos) << log;

  // The next release replaces what changed; the kind is now an update.
  auto next = sign_release("stable", 8, 5, release_files("eight"));
  apply_release(next);
  for (const auto& f : next.files) EXPECT_EQ(game_file(f.path), f.content) << f.path;
  ASSERT_EQ(host->history.size(), 2u);
  EXPECT_EQ(host->history[1].kind, downloads::OperationKind::update);
  EXPECT_EQ(overlay::build_game_update_view(*controller).jobs_finished, 4u);
}

// The download ahead ends between the start's ask for the queue's turn and its queued mark (its
// queue pass found nothing queued): the start asks once more and runs instead of waiting.
TEST_F(UpdateFixture, AStartWhoseTurnFreesMeanwhileRuns) {
  publish_release(*feed, sign_release("stable", 7, 5, release_files("seven")));
  ASSERT_TRUE(overlay::refresh_channel(*controller, false, "scheduler"));
  host->turn_refusals = 1;
  ASSERT_TRUE(overlay::start_update(controller, true));
  ASSERT_TRUE(wait_jobs(1)) << log_text();
  EXPECT_TRUE(applied());
  EXPECT_EQ(controller->view_copy().pending, std::nullopt);
  EXPECT_EQ(log_text().find("start_update: another download runs; queued"), std::string::npos);
}

TEST_F(UpdateFixture, AFirstInstallIsMandatoryAndTheQueueTurnCanHoldIt) {
  publish_release(*feed, sign_release("stable", 7, 5, release_files("seven")));
  ASSERT_TRUE(overlay::refresh_channel(*controller, false, "scheduler"));
  auto view = overlay::build_game_update_view(*controller);
  EXPECT_TRUE(view.mandatory);
  EXPECT_EQ(view.button, "update");
  EXPECT_EQ(view.percent, std::nullopt);

  // Another download holds the queue: the start is queued, nothing runs.
  host->turn = false;
  ASSERT_TRUE(overlay::start_update(controller, true));
  EXPECT_TRUE(idle());
  EXPECT_EQ(controller->view_copy().pending, overlay::PendingMark::queued());
  auto item = overlay::update_item_snapshot(*controller);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->state, downloads::DownloadState::queued);
  EXPECT_TRUE(item->auto_start);
  EXPECT_NE(log_text().find("start_update: another download runs; queued"), std::string::npos);

  // The game runs while a staged release waits: close the game to apply it.
  host->turn = true;
  ASSERT_TRUE(app::write_json_file(store(), overlay::kStagedFile, overlay::staged_of(*latest())));
  host->busy = true;
  view = overlay::build_game_update_view(*controller);
  EXPECT_TRUE(view.close_game);
  EXPECT_EQ(view.button, "play");
  host->busy = false;
  view = overlay::build_game_update_view(*controller);
  EXPECT_EQ(view.button, "updating");
  EXPECT_EQ(view.percent, 100u);
}

// Every bad answer of the feed is refused with its code, and the applied overlay and the channel's
// records stay as they were.
TEST_F(UpdateFixture, BadFeedAnswersAreRefusedAndChangeNothing) {
  apply_release(sign_release("stable", 7, 5, release_files("seven")));
  const auto applied_before = applied();
  const auto latest_before = latest();
  const auto floor_before = read_file(state_folder / "floor-stable.json");

  struct Case {
    std::string name;
    std::function<void()> arrange;
    FeedCheckError::Kind kind;
    std::string text;
  };
  const std::int64_t now = feed::fixture::kNow;
  const std::vector<Case> cases{
      {"an older release",
       [&] { publish_release(*feed, sign_release("stable", 6, 5, release_files("six"))); },
       FeedCheckError::Kind::rejected, "rejected ADOPTED_ROLLBACK"},
      {"the same sequence with other content",
       [&] { publish_release(*feed, sign_release("stable", 7, 5, release_files("other"))); },
       FeedCheckError::Kind::rejected, "rejected ADOPTED_EQUIVOCATION"},
      {"a bad co-signature",
       [&] {
         auto r = sign_release("stable", 8, 5, release_files("eight"),
                               [](feed::fixture::ReleaseFixture& f) { f.payload["version"] = "1.8.0"; });
         auto envelope = feed::fixture::Json::parse(r.envelope);
         envelope["cosign"]["signature"] =
             feed::fixture::base64(feed::fixture::sign(feed::fixture::stranger_key(), "x"));
         r.envelope = envelope.dump();
         publish_release(*feed, r);
       },
       FeedCheckError::Kind::rejected, "rejected ADOPTED_COSIGN_INVALID"},
      {"an expired envelope",
       [&] {
         publish_release(*feed, sign_release("stable", 8, 5, release_files("eight")));
         host->now = now + 30 * 86400;
       },
       FeedCheckError::Kind::expired, "expired"},
      {"an envelope not yet valid",
       [&] {
         publish_release(*feed, sign_release("stable", 8, 5, release_files("eight")));
         host->now = now - 30 * 86400;
       },
       FeedCheckError::Kind::rejected, "rejected ADOPTED_NOT_YET_VALID"},
      {"an oversize guard manifest",
       [&] {
         auto r = sign_release("stable", 8, 5, release_files("eight"));
         publish_release(*feed, r);
         feed->publish(guard_path("stable", 8), std::string(600 * 1024, ' ') + r.guard);
       },
       FeedCheckError::Kind::unavailable, "unavailable (network, status, size or parse)"},
      {"a guard manifest refused with 403",
       [&] {
         publish_release(*feed, sign_release("stable", 8, 5, release_files("eight")));
         feed->script("GET", guard_path("stable", 8), fakes::FakeReply::json(403, "{}"));
       },
       FeedCheckError::Kind::refused, "refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host->now = now;
    c.arrange();
    auto result = overlay::refresh_channel(*controller, false, "scheduler");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_EQ(overlay::feed_error_text(result.error()), c.text);
    EXPECT_EQ(applied(), applied_before);
    EXPECT_EQ(latest(), latest_before);
    EXPECT_EQ(read_file(state_folder / "floor-stable.json"), floor_before);
  }
  // What the player sees: the applied release still plays, at its version.
  host->now = now;
  const auto view = overlay::build_game_update_view(*controller);
  EXPECT_EQ(view.button, "play");
  EXPECT_EQ(view.version, "1.7.0");
}

// Fixed documents of one release, with a hook before each fetch.
class HeldFetcher final : public overlay::FeedDocumentFetcher {
 public:
  HeldFetcher(SignedRelease release, std::function<void()> before_index, std::function<void()> before_guard)
      : release_(std::move(release)),
        before_index_(std::move(before_index)),
        before_guard_(std::move(before_guard)) {}
  overlay::FeedDocument fetch_overlay_index() override {
    before_index_();
    return release_.envelope;
  }
  overlay::FeedDocument fetch_overlay_index_at(std::uint64_t) override {
    return std::unexpected(overlay::FeedDocumentError{});
  }
  overlay::FeedDocument fetch_guard_manifest(std::uint64_t) override {
    before_guard_();
    return release_.guard;
  }

 private:
  SignedRelease release_;
  std::function<void()> before_index_, before_guard_;
};

// Two checks overlap (Play during a scheduler tick): both read the floor at 7, one records 9,
// then the other, holding an older release 8, finishes. The floor never moves back.
TEST_F(UpdateFixture, OverlappingChecksNeverLowerTheFloor) {
  apply_release(sign_release("stable", 7, 5, release_files("seven")));
  test::Latch both_read(2);
  std::promise<void> nine_recorded;
  auto nine_done = nine_recorded.get_future().share();
  HeldFetcher nine(
      sign_release("stable", 9, 5, release_files("nine")), [&] { both_read.arrive_and_wait(); }, [] {});
  HeldFetcher eight(
      sign_release("stable", 8, 5, release_files("eight")), [&] { both_read.arrive_and_wait(); },
      [&] { nine_done.wait(); });
  const auto table = host->key_table();
  ASSERT_NE(table, nullptr);
  overlay::FeedCheck first, second;
  std::thread a([&] {
    first =
        overlay::verify_channel_release(*controller, nine, *table, feed::kChannelStable, host->now_unix());
    nine_recorded.set_value();
  });
  std::thread b([&] {
    second =
        overlay::verify_channel_release(*controller, eight, *table, feed::kChannelStable, host->now_unix());
  });
  a.join();
  b.join();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->release.sequence, 9u);
  ASSERT_FALSE(second);
  EXPECT_EQ(overlay::feed_error_text(second.error()), "rejected ADOPTED_ROLLBACK");
  const auto floor = app::read_json_file<overlay::FloorRecord>(store(), "floor-stable.json");
  ASSERT_TRUE(floor && *floor);
  EXPECT_EQ((*floor)->sequence, 9u);
  EXPECT_EQ(latest()->sequence, 9u);
}

TEST_F(UpdateFixture, AStallMidBodyEndsTheCheckAtItsTimeLimit) {
  publish_release(*feed, sign_release("stable", 7, 5, release_files("seven")));
  fakes::FakeReply stalled;
  stalled.body = std::string(4096, ' ') + feed::fixture::Json::object().dump();
  stalled.content_type = "application/octet-stream";
  stalled.chunked = true;
  stalled.stall_mid_body = std::chrono::milliseconds(7000);
  feed->script("GET", index_path("stable"), stalled);
  const auto started = std::chrono::steady_clock::now();
  auto result = overlay::refresh_channel(*controller, false, "scheduler");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, FeedCheckError::Kind::unavailable);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(7));
  EXPECT_FALSE(latest());
}

// The pre-release channel: a 403 forgets the account's channel; a 401 renews the session once.
TEST_F(UpdateFixture, APreReleaseChannelTheAccountMayNotUseIsForgotten) {
  host->confirmed = feed::kChannelBeta;
  publish_release(*feed, sign_release("beta", 3, 1, release_files("beta")));
  feed->script("GET", index_path("beta"), fakes::FakeReply::json(403, "{}"));
  auto result = overlay::refresh_channel(*controller, false, "scheduler");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, FeedCheckError::Kind::refused);
  EXPECT_EQ(host->forgets.load(), 1);
  EXPECT_FALSE(controller->view_copy().current_channel);
  EXPECT_NE(log_text().find(
                "feed check (scheduler, beta): refused (403, or 401 after a renewal); channel forgotten"),
            std::string::npos);

  // 401, the renewal works, the second check passes; the bearer went along.
  host->confirmed = feed::kChannelBeta;
  host->renew_succeeds = true;
  feed->script("GET", index_path("beta"), fakes::FakeReply::json(401, "{}"));
  result = overlay::refresh_channel(*controller, false, "scheduler");
  ASSERT_TRUE(result) << overlay::feed_error_text(result.error());
  EXPECT_EQ(result->release.channel, "beta");
  EXPECT_EQ(host->renewals.load(), 1);
  const auto asked = feed->requests_to("GET", index_path("beta"));
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().header("Authorization"), "Bearer beta-bearer");

  // 401 and no renewal while the consent is outdated: the channel is kept.
  host->renew_succeeds = false;
  host->consent_is_outdated = true;
  feed->script("GET", index_path("beta"), fakes::FakeReply::json(401, "{}"));
  result = overlay::refresh_channel(*controller, false, "scheduler");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, FeedCheckError::Kind::unavailable);
  EXPECT_EQ(host->forgets.load(), 1);

  // The stable feed never sends the bearer; its 401 is a refusal without a renewal.
  host->confirmed = feed::kChannelStable;
  feed->script("GET", index_path("stable"), fakes::FakeReply::json(401, "{}"));
  result = overlay::refresh_channel(*controller, false, "scheduler");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, FeedCheckError::Kind::refused);
  EXPECT_EQ(host->renewals.load(), 2);
}

TEST_F(UpdateFixture, APausedDownloadResumesFromWhatItHas) {
  auto files = release_files("big");
  files[1].content = std::string(3 * 1024 * 1024, 'z');
  auto release = sign_release("stable", 7, 5, files);
  publish_release(*feed, release);
  const std::string pak_sha = content_sha(files[1].content);
  // The stall outlasts any pause on a loaded machine (a pause stops a stalled transfer within
  // half a second); it ends once the pause is in, so the resumed request never meets it.
  feed->fault(pak_sha, fakes::ContentHost::stall_at(1024 * 1024, std::chrono::milliseconds(60000)));
  ASSERT_TRUE(overlay::refresh_channel(*controller, false, "scheduler"));
  ASSERT_TRUE(overlay::start_update(controller, true));
  ASSERT_TRUE(host->wait_for([&] { return controller->view_copy().done_bytes >= 1024 * 1024; }));
  ASSERT_TRUE(overlay::pause_update(*controller));
  ASSERT_TRUE(wait_jobs(1));
  feed->end_stalls();
  const auto paused = controller->view_copy();
  ASSERT_TRUE(paused.pending);
  EXPECT_EQ(paused.pending->kind, overlay::PendingMark::Kind::Paused);
  EXPECT_GE(paused.pending->done, 1024u * 1024u);
  EXPECT_NE(log_text().find("update finished: Paused(None)"), std::string::npos);
  EXPECT_FALSE(applied());
  auto item = overlay::update_item_snapshot(*controller);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->state, downloads::DownloadState::paused);

  // The scheduler never resumes a paused download by itself; the player does.
  overlay::schedule_update(controller);
  EXPECT_TRUE(idle());
  EXPECT_EQ(controller->view_copy().pending->kind, overlay::PendingMark::Kind::Paused);
  ASSERT_TRUE(overlay::start_update(controller, true));
  ASSERT_TRUE(wait_jobs(3)) << log_text();
  ASSERT_TRUE(applied());
  EXPECT_EQ(game_file(files[1].path), files[1].content);
  // The second request of the pak asked only for what was missing.
  const auto ranges = feed->ranges_asked(pak_sha);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_FALSE(ranges[0]);
  ASSERT_TRUE(ranges[1]);
  EXPECT_GE(ranges[1]->first, 1024u * 1024u);
}

// A direct apply (the schedule decision, Play) that finds a job downloading or the game-files
// gate taken gives way and leaves the job's state alone: the queue never sees idle mid-job.
TEST_F(UpdateFixture, ARefusedDirectApplyLeavesTheRunningJobsStateAlone) {
  auto files = release_files("big");
  files[1].content = std::string(3 * 1024 * 1024, 'z');
  publish_release(*feed, sign_release("stable", 7, 5, files));
  feed->fault(content_sha(files[1].content),
              fakes::ContentHost::stall_at(1024 * 1024, std::chrono::milliseconds(3000)));
  ASSERT_TRUE(overlay::refresh_channel(*controller, false, "scheduler"));
  ASSERT_TRUE(overlay::start_update(controller, true));
  ASSERT_TRUE(host->wait_for([&] { return controller->view_copy().done_bytes >= 1024 * 1024; }));
  const auto release = latest();
  ASSERT_TRUE(release);
  {
    auto permit = host->gate.try_acquire();  // another apply holds the game files
    ASSERT_TRUE(permit);
    const auto finished = jobs_finished();
    EXPECT_EQ(overlay::apply_staged(controller, *release).kind, overlay::JobOutcome::Kind::Waiting);
    const auto view = controller->view_copy();
    EXPECT_EQ(view.state, overlay::JobState::downloading);
    EXPECT_EQ(view.jobs_finished, finished);
    EXPECT_FALSE(view.last_error);
    // Nothing new may start beside the running job.
    auto item = overlay::update_item_snapshot(*controller);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->state, downloads::DownloadState::downloading);
  }
  ASSERT_TRUE(wait_jobs(1));
  overlay::schedule_update(controller);  // applies what the job staged, if its apply had to wait
  ASSERT_TRUE(applied()) << log_text();
  EXPECT_EQ(applied()->sequence, 7u);
}

TEST_F(UpdateFixture, CancellingHoldsBackThatReleaseOnly) {
  apply_release(sign_release("stable", 7, 5, release_files("seven")));
  publish_release(*feed, sign_release("stable", 8, 5, release_files("eight")));
  ASSERT_TRUE(overlay::refresh_channel(*controller, false, "scheduler"));
  ASSERT_TRUE(overlay::cancel_update(*controller));
  EXPECT_EQ(controller->view_copy().pending, overlay::PendingMark::cancelled(8));
  EXPECT_FALSE(overlay::update_item_snapshot(*controller));
  overlay::schedule_update(controller);
  EXPECT_TRUE(idle());
  EXPECT_EQ(applied()->sequence, 7u);
  ASSERT_TRUE(overlay::start_update(controller, false));
  EXPECT_TRUE(idle());
  // Release 9 lifts the hold.
  apply_release(sign_release("stable", 9, 5, release_files("nine")));
}

TEST_F(UpdateFixture, JobFailuresLeaveTheirCodeForThePlayer) {
  auto release = sign_release("stable", 7, 5, release_files("seven"));
  publish_release(*feed, release);
  ASSERT_TRUE(overlay::refresh_channel(*controller, false, "scheduler"));

  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string code;
  };
  const std::vector<Case> cases{
      {"too little space", [&] { host->free = 1000; }, "CORE_GAME_UPDATE_DISK_FULL"},
      {"an expired release", [&] { host->now = latest()->expires_at + 1; }, "CORE_GAME_UPDATE_EXPIRED"},
      {"an untrusted folder", [&] { host->trusted = false; }, "CORE_GAME_GRAVEWIND_FOLDER_UNSAFE"},
      {"a file server that refuses",
       [&] { feed->fault(content_sha(release.files[0].content), fakes::ContentHost::status(500)); },
       "CORE_GAME_UPDATE_NETWORK"},
      {"a file that arrives wrong three times",
       [&] {
         for (int i = 0; i < 3; ++i)
           feed->fault(content_sha(release.files[0].content), fakes::ContentHost::changed());
       },
       "CORE_GAME_UPDATE_FAILED"},
      // Last: it leaves the files before the dropped one in place, which the cases above fetch.
      {"a line that drops in the middle of a file",
       [&] { feed->fault(content_sha(release.files[1].content), fakes::ContentHost::drop_after(1000)); },
       "CORE_GAME_UPDATE_NETWORK"},
  };
  std::uint64_t finished = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host->free.reset();
    host->now = feed::fixture::kNow;
    host->trusted = true;
    c.arrange();
    ASSERT_TRUE(overlay::start_update(controller, true));
    ASSERT_TRUE(wait_jobs(++finished));
    const auto view = overlay::build_game_update_view(*controller);
    EXPECT_EQ(view.paused, c.code);
    EXPECT_EQ(view.last_job, "failed");
    EXPECT_NE(std::find(view.notices.begin(), view.notices.end(), "paused"), view.notices.end());
    EXPECT_FALSE(applied());
    const auto item = overlay::update_item_snapshot(*controller);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->reason, c.code);
    // The job ended once, with its code. Its end is logged just after the job counts as
    // finished, so the line is waited for.
    const auto ends_logged = [&] {
      const auto text = log_text();
      std::uint64_t ends = 0;
      for (auto at = text.find("update finished:"); at != std::string::npos;
           at = text.find("update finished:", at + 1))
        ++ends;
      return ends;
    };
    EXPECT_TRUE(test::eventually([&] { return ends_logged() >= finished; })) << log_text();
    const auto log = log_text();
    EXPECT_EQ(ends_logged(), finished) << log;
    EXPECT_NE(log.rfind("update finished: Paused(Some(\"" + c.code + "\"))"), std::string::npos) << log;
  }
  // A failed job stays failed for the scheduler.
  host->free.reset();
  overlay::schedule_update(controller);
  EXPECT_TRUE(idle());
  EXPECT_EQ(jobs_finished(), finished);
  // The player's start clears the error and the job runs to its end.
  ASSERT_TRUE(overlay::start_update(controller, true));
  ASSERT_TRUE(wait_jobs(finished + 2)) << log_text();
  EXPECT_EQ(applied()->sequence, 7u);
  EXPECT_EQ(overlay::build_game_update_view(*controller).paused, std::nullopt);
}

}  // namespace
}  // namespace qlm::test
