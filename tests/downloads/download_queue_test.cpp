// The download queue with fake items and an injected clock: rows and order, the turn, queue
// passes, item operations, the speed graph and the view.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "downloads/download_manager.hpp"
#include "downloads/fake_item.hpp"

namespace qlm::downloads {
namespace {

using test::FakeItem;
using S = DownloadState;
using namespace std::chrono_literals;

// Drives DownloadManager with fake items whose shown state, running flag and answers the tests set
// by hand, so no real download takes place. A test registers items, changes what they show, calls
// a manager operation, then checks the answer, the calls that reached the item and the queue as
// the view gives it. A change in a fake reaches the queue when the manager next looks at its
// items, for example while building a view. The wall clock stands still, and the steady one moves
// only when a test changes now.
class DownloadQueue : public ::testing::Test {
 protected:
  // Declared ahead of manager because the manager's clock reads it through this, and members are
  // initialised in order.
  std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
  DownloadManager manager{DownloadHistory::load(std::nullopt), [] { return std::int64_t{1'700'000'000}; },
                          [this] { return now; }};

  std::shared_ptr<FakeItem> item(OperationKind kind, S state, bool pausable = false, bool auto_start = false,
                                 std::string game = "gravewind") {
    auto i = std::make_shared<FakeItem>(std::move(game), kind);
    i->show(state, pausable, auto_start);
    manager.register_download_item(i);
    return i;
  }

  // Ids in the order of the view, with a star before the active item. The view gives that item
  // apart from the queue, so a starred id followed by another means the second is first in line
  // behind it.
  std::vector<std::string> order() {
    auto view = manager.build_downloads_view(true);
    std::vector<std::string> ids;
    if (view.active) ids.push_back("*" + view.active->id);
    for (const auto& v : view.queue) ids.push_back(v.id);
    return ids;
  }
};

TEST_F(DownloadQueue, WithNothingRegisteredTheViewIsEmptyAndEveryItemIsUnknown) {
  auto view = manager.build_downloads_view(false);
  EXPECT_FALSE(view.active);
  EXPECT_TRUE(view.queue.empty());
  EXPECT_TRUE(view.completed.empty());
  EXPECT_TRUE(view.graph.samples.empty());
  EXPECT_EQ(view.graph.net, 0u);
  EXPECT_FALSE(view.auto_update);
  for (auto result :
       {manager.pause_download_item("gravewind.update"), manager.resume_download_item("gravewind.update"),
        manager.cancel_download_item("gravewind.update"), manager.remove_download_item("gravewind.update"),
        manager.start_download_now("gravewind.update"), manager.move_download_item("gravewind.update", 0)}) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), "CORE_DOWNLOAD_UNKNOWN_ITEM");
  }
  EXPECT_TRUE(manager.download_turn_granted({"gravewind", OperationKind::install}));
}

TEST_F(DownloadQueue, ItemIds) {
  EXPECT_EQ(download_item_id({"gravewind", OperationKind::repair}), "gravewind.repair");
  const std::string max_game(32, 'a');
  struct Case {
    std::string id;
    bool valid;
  };
  // The cases bound an id: a game id of at most 32 characters, in lower case and with hyphens
  // allowed, then one dot and a kind in lower case. max_game has exactly 32, so one more letter
  // fails; an underscore, a space, a second dot or an empty half fails too.
  const Case cases[] = {
      {"gravewind.update", true},     {"gravewind.install", true},
      {max_game + ".repair", true},   {"a-1.repair", true},
      {max_game + "a.repair", false}, {"Gravewind.update", false},
      {"gravewind.Update", false},    {".update", false},
      {"gravewind.", false},          {"gravewind.update.x", false},
      {"gravewind", false},           {"grave wind.update", false},
      {"gravewind_x.update", false},  {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_download_item_id(c.id).has_value(), c.valid) << c.id;
  EXPECT_EQ(parse_download_item_id("a-1.repair")->game_id, "a-1");
}

TEST_F(DownloadQueue, RowsJoinInRegistrationOrderAndLeaveWithoutASnapshot) {
  auto update = item(OperationKind::update, S::waiting);
  auto install = item(OperationKind::install, S::queued);
  auto repair = item(OperationKind::repair, S::queued);
  EXPECT_EQ(order(), (std::vector<std::string>{"gravewind.update", "gravewind.install", "gravewind.repair"}));

  // A second item of the same identity replaces the first and joins the registration order last;
  // its queue place is kept while it shows a snapshot.
  auto update2 = item(OperationKind::update, S::waiting);
  EXPECT_EQ(order(), (std::vector<std::string>{"gravewind.update", "gravewind.install", "gravewind.repair"}));
  EXPECT_EQ(update->resumes + update2->resumes, 0);
  EXPECT_TRUE(manager.resume_download_item("gravewind.update"));
  EXPECT_EQ(update2->resumes, 1);
  EXPECT_EQ(update->resumes, 0);

  // No snapshot: out of the view and the queue; back: at the end.
  update2->shown.reset();
  EXPECT_EQ(order(), (std::vector<std::string>{"gravewind.install", "gravewind.repair"}));
  EXPECT_EQ(manager.pause_download_item("gravewind.update").error().code(), "CORE_DOWNLOAD_UNKNOWN_ITEM");
  update2->show(S::waiting);
  EXPECT_EQ(order(), (std::vector<std::string>{"gravewind.install", "gravewind.repair", "gravewind.update"}));
}

TEST_F(DownloadQueue, AnItemThatStartsByItselfMovesToTheFront) {
  auto install = item(OperationKind::install, S::queued);
  auto update = item(OperationKind::update, S::waiting);
  auto repair = item(OperationKind::repair, S::queued);
  // The start happens in the fake, with no call to the manager; the next view finds it and moves
  // the item from second place to the head.
  update->show(S::downloading, true);
  EXPECT_EQ(order(),
            (std::vector<std::string>{"*gravewind.update", "gravewind.install", "gravewind.repair"}));
  // A paused item at the head stays active; paused behind a queued one it is queued.
  update->show(S::paused);
  EXPECT_EQ(order(),
            (std::vector<std::string>{"*gravewind.update", "gravewind.install", "gravewind.repair"}));
  // Index 0 is the first place behind the active update, where install already stands, so nothing
  // moves.
  EXPECT_TRUE(manager.move_download_item("gravewind.install", 0));
  repair->show(S::paused);
  // With update only queued, nothing is active: repair is paused, but it stands behind queued
  // items and so gets no star.
  update->show(S::queued);
  ASSERT_TRUE(manager.move_download_item("gravewind.update", 0));
  EXPECT_EQ(order(), (std::vector<std::string>{"gravewind.update", "gravewind.install", "gravewind.repair"}));
}

TEST_F(DownloadQueue, APassStartsOnlyTheFirstQueuedAutoStartItemWhenNothingRuns) {
  // Only repair qualifies: update starts by itself but is waiting, not queued, and install is
  // queued but does not start by itself.
  auto update = item(OperationKind::update, S::waiting, false, true);
  auto install = item(OperationKind::install, S::queued, false, false);
  auto repair = item(OperationKind::repair, S::queued, false, true);
  // Both start at the opposite of the expected answer, so a resume that never ran would be
  // noticed.
  bool granted_self = false, granted_other = true;
  repair->on_resume = [&] {
    granted_self = manager.download_turn_granted(repair->info);
    granted_other = manager.download_turn_granted(install->info);
    // If this ran a nested pass, repair, still shown as queued, would be resumed again from inside
    // its own resume, without end.
    manager.advance_download_queue();  // a progress event from inside the resume: returns at once
  };
  // A running item stops the pass before it resumes anything, though install is shown as queued:
  // the running flag counts here, not the shown state.
  install->running = true;
  manager.advance_download_queue();
  EXPECT_EQ(repair->resumes, 0);
  install->running = false;
  manager.advance_download_queue();
  EXPECT_EQ(repair->resumes, 1);
  EXPECT_EQ(update->resumes + install->resumes, 0);
  EXPECT_TRUE(granted_self);
  EXPECT_FALSE(granted_other);
  // The turn is gone after the pass; a running item keeps others from theirs.
  EXPECT_TRUE(manager.download_turn_granted(install->info));
  repair->running = true;
  EXPECT_FALSE(manager.download_turn_granted(install->info));
  EXPECT_TRUE(manager.download_turn_granted(repair->info));
}

TEST_F(DownloadQueue, TwoEmittersAtOnceRunOnePass) {
  auto install = item(OperationKind::install, S::queued, false, true);
  // entered tells the test that the first pass is inside resume; release holds it there until the
  // second call has come back.
  std::promise<void> entered, release;
  auto released = release.get_future().share();
  install->on_resume = [&] {
    entered.set_value();
    released.wait();
  };
  std::thread first([&] { manager.advance_download_queue(); });
  entered.get_future().wait();
  // This must not wait for the first pass: release is set only after it returns, so waiting would
  // hang the test.
  manager.advance_download_queue();  // returns at once while the first pass is inside resume
  release.set_value();
  first.join();
  EXPECT_EQ(install->resumes, 1);
}

TEST_F(DownloadQueue, PauseResumeCancelAndRemoveFollowTheState) {
  auto i = item(OperationKind::install, S::queued);
  // The refusal stands for the whole table, so a pause that answers ok cannot have reached the
  // item.
  i->pause_answer = std::unexpected(app::CodedError("CORE_GAME_INSTALL_PAUSE"));
  struct Case {
    S state;
    bool pausable;
    ItemResult pause, resume, cancel, remove;
    int pauses, resumes, cancels;
  };
  const ItemResult ok{};
  auto err = [](const char* c) { return ItemResult(std::unexpected(app::CodedError(c))); };
  // Expected answers for pause, resume, cancel and remove, then the calls that reached the item.
  // Resume of something already under way is ok without a call, and so is pause of a paused item.
  // Cancel and remove both end in the item's cancel, so paused, queued and waiting count 2; a
  // pausable download counts 1, because it can be cancelled but not removed.
  const Case cases[] = {
      {S::downloading, true, err("CORE_GAME_INSTALL_PAUSE"), ok, ok, err("CORE_DOWNLOAD_NOT_PAUSABLE"), 1, 0,
       1},
      {S::downloading, false, err("CORE_DOWNLOAD_NOT_PAUSABLE"), ok, err("CORE_DOWNLOAD_NOT_PAUSABLE"),
       err("CORE_DOWNLOAD_NOT_PAUSABLE"), 0, 0, 0},
      {S::installing, false, err("CORE_DOWNLOAD_NOT_PAUSABLE"), ok, err("CORE_DOWNLOAD_NOT_PAUSABLE"),
       err("CORE_DOWNLOAD_NOT_PAUSABLE"), 0, 0, 0},
      {S::paused, false, ok, ok, ok, ok, 0, 1, 2},
      {S::queued, false, err("CORE_DOWNLOAD_NOT_ACTIVE"), ok, ok, ok, 0, 1, 2},
      {S::waiting, false, err("CORE_DOWNLOAD_NOT_ACTIVE"), ok, ok, ok, 0, 1, 2},
  };
  for (const auto& c : cases) {
    i->show(c.state, c.pausable);
    i->pauses = i->resumes = i->cancels = 0;
    EXPECT_EQ(manager.pause_download_item("gravewind.install"), c.pause) << static_cast<int>(c.state);
    EXPECT_EQ(manager.resume_download_item("gravewind.install"), c.resume) << static_cast<int>(c.state);
    EXPECT_EQ(manager.cancel_download_item("gravewind.install"), c.cancel) << static_cast<int>(c.state);
    EXPECT_EQ(manager.remove_download_item("gravewind.install"), c.remove) << static_cast<int>(c.state);
    EXPECT_EQ(i->pauses, c.pauses);
    EXPECT_EQ(i->resumes, c.resumes);
    EXPECT_EQ(i->cancels, c.cancels);
  }
}

TEST_F(DownloadQueue, ACancelledItemLeavesTheQueueAndRejoinsAtTheBack) {
  auto a = item(OperationKind::install, S::queued);
  auto b = item(OperationKind::repair, S::queued);
  auto c = item(OperationKind::update, S::queued);
  ASSERT_EQ(order().front(), "gravewind.install");
  a->cancel_answer = std::unexpected(app::CodedError("CORE_GAME_INSTALL_CANCEL"));
  EXPECT_EQ(manager.cancel_download_item("gravewind.install").error().code(), "CORE_GAME_INSTALL_CANCEL");
  EXPECT_EQ(order().front(), "gravewind.install");  // a refused cancel keeps its place
  a->cancel_answer = {};
  // The fake still shows a queued snapshot after the cancel, so it is taken out and then joins
  // again like a new row, behind the other two.
  ASSERT_TRUE(manager.cancel_download_item("gravewind.install"));
  EXPECT_EQ(order(), (std::vector<std::string>{"gravewind.repair", "gravewind.update", "gravewind.install"}));
}

TEST_F(DownloadQueue, MovingCountsPositionsBehindTheActiveItem) {
  auto active = item(OperationKind::update, S::downloading, true);
  auto a = item(OperationKind::install, S::queued);
  auto b = item(OperationKind::repair, S::waiting);
  auto c = item(OperationKind::install, S::queued, false, false, "other-game");
  // The largest 32-bit index: one beyond the queue is cut to the last place. Adding the active
  // item's place to it in 32 bits would wrap round to 0 and send the item to the front.
  ASSERT_TRUE(manager.move_download_item("gravewind.install", 4'294'967'295u));
  EXPECT_EQ(order(), (std::vector<std::string>{"*gravewind.update", "gravewind.repair", "other-game.install",
                                               "gravewind.install"}));
  ASSERT_TRUE(manager.move_download_item("gravewind.install", 0));
  EXPECT_EQ(order(), (std::vector<std::string>{"*gravewind.update", "gravewind.install", "gravewind.repair",
                                               "other-game.install"}));
  ASSERT_TRUE(manager.move_download_item("other-game.install", 1));
  EXPECT_EQ(order(), (std::vector<std::string>{"*gravewind.update", "gravewind.install", "other-game.install",
                                               "gravewind.repair"}));
  EXPECT_EQ(manager.move_download_item("gravewind.update", 2).error().code(), "CORE_DOWNLOAD_NOT_ACTIVE");
  active->show(S::paused);
  // Paused at the head, it is still the active item, which cannot be moved.
  EXPECT_EQ(manager.move_download_item("gravewind.update", 2).error().code(), "CORE_DOWNLOAD_NOT_ACTIVE");
  // Without an active item, index 0 is the front.
  active->show(S::queued);
  ASSERT_TRUE(manager.move_download_item("gravewind.repair", 0));
  EXPECT_EQ(order().front(), "gravewind.repair");
}

// A move while another pass changes the queue (the active item finishes and leaves it) takes its
// place in the queue as it is then, never past its end.
TEST_F(DownloadQueue, AMoveWhileTheActiveItemLeavesStaysInTheQueue) {
  auto active = item(OperationKind::update, S::downloading, true);
  auto moved = item(OperationKind::install, S::queued);
  std::atomic<bool> done{false};
  std::thread other([&] {
    // Building the view makes the manager take in each change, so the active item leaves and
    // rejoins the queue while the main thread moves the other one.
    for (bool shown = false; !done; shown = !shown) {
      if (shown) {
        active->show(S::downloading, true);
      } else {
        active->hide();
      }
      (void)manager.build_downloads_view(true);
    }
  });
  for (int i = 0; i < 20'000; ++i) {
    // The index runs through 0, 1 and 2 while the queue holds one or two items, so some moves aim
    // past its end.
    auto answer = manager.move_download_item("gravewind.install", static_cast<std::uint32_t>(i % 3));
    if (!answer) {
      // EXPECT and not ASSERT: an early return here would destroy a thread not yet joined, which
      // ends the process.
      EXPECT_EQ(answer.error().code(), "CORE_DOWNLOAD_UNKNOWN_ITEM");
    }
  }
  done = true;
  other.join();
  // The other thread may have stopped with the item hidden; showing it again gives one known end
  // state.
  active->show(S::downloading, true);
  EXPECT_EQ(order(), (std::vector<std::string>{"*gravewind.update", "gravewind.install"}));
}

TEST_F(DownloadQueue, StartNowPausesWhatRunsOrRefusesWhenItCannot) {
  auto update = item(OperationKind::update, S::installing);
  auto install = item(OperationKind::install, S::queued);
  // Running and not pausable, so it cannot make room. The call must fail before it touches the
  // queue or install.
  update->running = true;
  const auto before = order();
  EXPECT_EQ(manager.start_download_now("gravewind.install").error().code(), "CORE_DOWNLOAD_BUSY");
  EXPECT_EQ(order(), before);
  EXPECT_EQ(install->resumes, 0);

  // Now it may be asked to pause but refuses; its own code comes back in place of
  // CORE_DOWNLOAD_BUSY.
  update->show(S::downloading, true);
  update->pause_answer = std::unexpected(app::CodedError("CORE_UPDATES_PAUSE"));
  EXPECT_EQ(manager.start_download_now("gravewind.install").error().code(), "CORE_UPDATES_PAUSE");
  update->pause_answer = {};
  ASSERT_TRUE(manager.start_download_now("gravewind.install"));
  // One pause was refused and one accepted; the busy attempt never asked.
  EXPECT_EQ(update->pauses, 2);
  EXPECT_EQ(install->resumes, 1);
  update->running = false;
  update->show(S::paused);
  // Start now put install first. It still shows as queued, so update is paused behind a queued
  // item and is not active.
  EXPECT_EQ(order(), (std::vector<std::string>{"gravewind.install", "gravewind.update"}));

  // Start now of a running item changes nothing.
  install->show(S::downloading, true);
  ASSERT_TRUE(manager.start_download_now("gravewind.install"));
  EXPECT_EQ(install->resumes, 1);
}

TEST_F(DownloadQueue, TheSpeedGraphSamplesWholeSeconds) {
  auto i = item(OperationKind::update, S::downloading, true);
  auto sample = [&](std::chrono::milliseconds later, std::uint64_t net, std::uint64_t disk = 0) {
    now += later;
    i->counters = {net, disk};
    manager.sample_download_graph(now);
  };
  auto graph = [&] { return manager.build_downloads_view(true).graph; };
  sample(0ms, 0);  // the first point
  sample(500ms, 500'000);
  EXPECT_TRUE(graph().samples.empty());  // (the view's own sampling is at the same instant)
  // 3,200,000 bytes over 3.2 s give 1,000,000 a second, and the disk total half of that. Three
  // whole seconds have passed, so three equal samples are added; the 0.2 s left over makes none.
  sample(2700ms, 3'200'000, 1'600'000);  // 3.2 s after the first point
  auto g = graph();
  ASSERT_EQ(g.samples.size(), 3u);
  EXPECT_EQ(g.samples[0], (RateSample{1'000'000, 500'000}));
  EXPECT_EQ(g.net, 1'000'000u);
  EXPECT_EQ(g.disk, 500'000u);
  EXPECT_EQ(g.peak_net, 1'000'000u);
  // 3 + 61 samples would make 64; the four oldest fall out, and with them the three slower ones.
  for (int s = 1; s <= 61; ++s) sample(1000ms, 3'200'000 + s * 2'000'000);
  g = graph();
  ASSERT_EQ(g.samples.size(), 60u);
  EXPECT_EQ(g.net, 2'000'000u);
  EXPECT_EQ(g.peak_net, 2'000'000u);
  // 600,000 bytes over 600 s are 1,000 a second. The gap fills the whole graph, yet no more than
  // 60 samples are kept.
  sample(10min, 3'200'000 + 61 * 2'000'000 + 600'000);
  g = graph();
  ASSERT_EQ(g.samples.size(), 60u);
  for (const auto& s : g.samples) EXPECT_EQ(s.net, 1000u);
  // A plain unsigned subtraction would turn this drop into a huge rate, so a falling total has to
  // count as 0.
  sample(1000ms, 5);  // the total went down
  EXPECT_EQ(graph().net, 0u);
}

TEST_F(DownloadQueue, TheViewLimitsBytesAndEstimatesTimeLeft) {
  auto i = item(OperationKind::install, S::downloading, true);
  {
    std::lock_guard lock(i->mutex);
    i->shown->total_bytes = 10'000;
    i->shown->done_bytes = 9'000;
    i->shown->install_percent = 250;
    i->shown->version = "1.14.7";
    i->shown->reason = "CORE_DOWNLOAD_GAME_RUNNING";
    i->shown->mandatory = true;
  }
  auto view = manager.build_downloads_view(true);
  ASSERT_TRUE(view.active);
  EXPECT_FALSE(view.active->eta_seconds);  // no sample yet
  EXPECT_EQ(view.active->download_percent, 90);
  EXPECT_EQ(view.active->install_percent, 100);
  // A first point at 0 bytes. The second is taken by the view itself one second later, at 300
  // bytes, with no separate sampling call.
  i->counters.network = 0;
  manager.sample_download_graph(now);
  now += 1s;
  i->counters.network = 300;
  view = manager.build_downloads_view(true);
  // 1,000 / 300 is 3.33 and is rounded up, so the last part of a second still counts.
  EXPECT_EQ(view.active->eta_seconds, std::optional<std::uint64_t>(4));  // 1,000 left at 300/s

  auto json = app::to_json_value(*view.active);
  ASSERT_TRUE(json);
  std::vector<std::string> keys;
  for (auto it = json->begin(); it != json->end(); ++it) keys.push_back(it.key());
  // Names and order are both checked, so an added, renamed or moved field shows up here.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "gameId", "kind", "state", "doneBytes", "totalBytes",
                                            "downloadPercent", "installPercent", "etaSeconds", "pausable",
                                            "reason", "version", "mandatory"}));
  EXPECT_EQ((*json)["state"], "downloading");
  EXPECT_EQ((*json)["kind"], "install");

  i->show(S::installing);
  {
    std::lock_guard lock(i->mutex);
    i->shown->total_bytes = 100;
    // More done than the total: done is cut to 100 of 100, which also keeps the percentage at 100
    // rather than 250.
    i->shown->done_bytes = 250;
  }
  view = manager.build_downloads_view(true);
  EXPECT_FALSE(view.active->eta_seconds);
  EXPECT_EQ(view.active->done_bytes, 100u);
  EXPECT_EQ(view.active->download_percent, 100);
  i->show(S::downloading);  // total 0: no percent, no time left
  view = manager.build_downloads_view(true);
  EXPECT_EQ(view.active->download_percent, 0);
  EXPECT_FALSE(view.active->eta_seconds);

  auto whole = app::to_json_value(view);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->begin().key(), "active");
  EXPECT_TRUE((*whole)["graph"].contains("peakNet"));
  EXPECT_EQ((*whole)["autoUpdate"], true);
}

}  // namespace
}  // namespace qlm::downloads
