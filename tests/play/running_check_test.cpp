// The running check against real processes of the stand-in program under the game's file name.
#include "play/running_check.hpp"

#include <gtest/gtest.h>

#include "framework/hosted_app.hpp"
#include "launch/adapters/adapter_records.hpp"
#include "launch/stand_in.hpp"
#include "platform/child_process.hpp"
#include "run_changes.hpp"
#include "support/eventually.hpp"
#include "support/wine.hpp"
#include "support/system_rules.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;

// The stand-in started as the game would be, with the given arguments; it runs until released.
struct RunningGame {
  test::StandIn game;
  std::optional<platform::ChildProcess> process;
  explicit RunningGame(const std::string& arguments = "") {
    game.script({}, true);
    auto exe = game.open_exe();
    const std::string line = "\"" + game.exe().string() + "\"" + (arguments.empty() ? "" : " " + arguments);
    platform::StartRequest r;
    r.executable_fd = exe.get();
    r.command_line = line;
    auto started = platform::start_suspended(r);
    exe.reset();
    if (started && started->process.resume()) process.emplace(std::move(started->process));
    (void)game.wait_record();
  }
  ~RunningGame() { stop(); }
  void stop() {
    if (!process) return;
    game.release();
    (void)process->wait();
    process.reset();
  }
};

// (A stand-in under the game's file name holds the machine-wide game-name lock while it lives, so
// one runs at a time.)
TEST(RunningCheck, OnlyTheGameOfAKnownFolderCounts) {
  {
    RunningGame player;
    ASSERT_TRUE(player.process);
    EXPECT_TRUE(game_process_check({player.game.exe()}).running);
    EXPECT_FALSE(
        game_process_check({"/elsewhere/Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe"}).running);
    EXPECT_FALSE(game_process_check({}).running);
    player.stop();
    EXPECT_FALSE(game_process_check({player.game.exe()}).running);
  }
  RunningGame server("-log -SERVER");
  ASSERT_TRUE(server.process);
  EXPECT_FALSE(game_process_check({server.game.exe()}).running);
}

TEST(RunningCheck, ALaunchInProgressRunsBeforeTheGameAppears) {
  auto& state = launch::adapter_launch_state();
  const auto generation = state.record(4242, "gravewind");
  const auto check = game_process_check({"/nowhere/Gravewind-Win64-Shipping.exe"});
  EXPECT_EQ(check.launch_game, "gravewind");
  EXPECT_FALSE(check.running);
  EXPECT_TRUE(state.clear(generation));
}

TEST(RunningCheck, TheWatcherTellsOnceWhenTheGameIsGone) {
  // A watcher an earlier test's play started ends at its next look, once nothing runs.
  ASSERT_TRUE(test::eventually([] { return !game_run_watch_running(); }));
  auto& changes = test::run_changes();
  const int before = changes.count.load();
  test::HostedApp host({});
  RunningGame player;
  ASSERT_TRUE(player.process);
  ASSERT_TRUE(start_game_run_watch(host.app().link(), {player.game.exe()}));
  EXPECT_FALSE(start_game_run_watch(host.app().link(), {player.game.exe()}));  // one watcher at a time
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_TRUE(game_run_watch_running());
  EXPECT_EQ(changes.count.load(), before);
  player.stop();
  EXPECT_TRUE(changes.wait_for(before + 1, std::chrono::seconds(30)));
  EXPECT_TRUE(test::eventually([] { return !game_run_watch_running(); })) << "the watcher did not end";
  EXPECT_EQ(changes.count.load(), before + 1);
}

// The application goes while the watch looks (here: its link closes as the look ends, as the
// teardown closes it): the watch ends without telling anyone, and another may start.
TEST(RunningCheck, ATeardownBetweenTheLookAndTheTellTellsNothing) {
  ASSERT_TRUE(test::eventually([] { return !game_run_watch_running(); }));
  auto& changes = test::run_changes();
  const int before = changes.count.load();
  test::HostedApp host({});
  const auto link = host.app().link();
  std::atomic<int> looks{0};
  ASSERT_TRUE(start_run_watch(link, std::chrono::milliseconds(10), [&looks, link] {
    if (++looks < 3) return true;
    link->close();
    return false;
  }));
  EXPECT_TRUE(test::eventually([] { return !game_run_watch_running(); })) << "the watch did not end";
  EXPECT_EQ(looks.load(), 3);
  EXPECT_EQ(changes.count.load(), before) << "the watch told a gone application";
}

TEST(RunningCheck, AWatchNotYetDueEndsWithItsApplication) {
  ASSERT_TRUE(test::eventually([] { return !game_run_watch_running(); }));
  auto host = std::make_unique<test::HostedApp>(std::vector<fw::CommandDecl>{});
  std::atomic<bool> looked{false};
  ASSERT_TRUE(
      start_run_watch(host->app().link(), std::chrono::hours(1), [&looked] { return looked = true; }));
  EXPECT_TRUE(game_run_watch_running());
  host.reset();
  EXPECT_FALSE(game_run_watch_running()) << "the teardown left the watch waiting";
  EXPECT_FALSE(looked.load());
}

TEST(RunningCheck, SamePath) {
  test::TempFolder dir;
  fs::create_directories(dir.path() / "a");
  EXPECT_TRUE(same_path("/games/Gravewind/", "/games/Gravewind"));
  EXPECT_EQ(same_path("/games/Gravewind", "/games/gravewind"), test::kPathsIgnoreCase);
  EXPECT_FALSE(same_path(dir.path() / "a", dir.path() / "missing"));
  QLM_PLANT_LINK(dir.path() / "a", dir.path() / "b", true);
  EXPECT_TRUE(same_path(dir.path() / "a", dir.path() / "b"));
}

}  // namespace
}  // namespace qlm::play
