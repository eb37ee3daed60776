#include "app/exit_sequence.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

#include "app/game_hooks.hpp"
#include "app_frame/frame_app.hpp"
#include "platform/process_facts.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using namespace std::chrono_literals;

std::atomic<bool> g_game_running{false};
std::atomic<int> g_terminated_with{-1};

void install_game_hooks() {
  static const bool once = [] {
    app::game_hooks().game_running.fill([] { return g_game_running.load(); });
    app::game_hooks().terminate_game_jobs.fill(
        [](std::uint32_t code) -> std::expected<void, app::CodedError> {
          g_terminated_with = static_cast<int>(code);
          return std::unexpected(app::CodedError("CORE_PROTECT_TERMINATE"));
        });
    return true;
  }();
  (void)once;
}

class ExitSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("LOCALAPPDATA", dir_.path().string());
    env_.set("APPDATA", (dir_.path() / "roaming").string());
    env_.unset("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
    install_game_hooks();
    g_game_running = false;
  }
  std::string exit_log() { return test::read_file(dir_.path() / "QUILLMOR" / "Logs" / "launcher-exit.log"); }
  // The "shutdown stage=..." part of every line, timestamps and timings dropped.
  std::vector<std::string> stages() {
    std::vector<std::string> out;
    std::istringstream in(exit_log());
    for (std::string line; std::getline(in, line);) {
      auto at = line.find("shutdown stage=");
      if (at == std::string::npos) continue;
      std::string s = line.substr(at + 15);
      if (auto ms = s.find(" elapsedMs="); ms != std::string::npos) s = s.substr(0, ms) + " elapsedMs";
      if (s.starts_with("elapsedMs=")) s = "elapsedMs";
      if (s.starts_with("complete elapsedMs=")) s = "complete elapsedMs";
      out.push_back(s);
    }
    return out;
  }
  test::TempFolder dir_;
  test::EnvGuard env_;
};

TEST_F(ExitSequenceTest, RunsOnceUnderConcurrentExitRequests) {
  app::ExitSequence seq;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { seq.exit_cleanup("0.0.68"); });
  for (auto& t : threads) t.join();
  // The other callers' duplicate lines may fall between the stages of the one that runs them.
  const std::string dup = "duplicate cleanup already ran for this process; ignoring the repeated exit event";
  auto all = stages();
  std::vector<std::string> s;
  std::size_t duplicates = 0;
  for (auto& line : all) (line == dup ? (void)++duplicates : s.push_back(line));
  EXPECT_EQ(duplicates, 7u) << exit_log();
  EXPECT_EQ(s, (std::vector<std::string>{
                   "exit launcher version=0.0.68 pid=" + std::to_string(platform::current_process_id()),
                   "guard_loop_stop begin", "guard_loop_stop done elapsedMs", "terminate_job begin",
                   "terminate_job error=CORE_PROTECT_TERMINATE", "terminate_job done elapsedMs",
                   "guard_clear begin", "guard_clear done elapsedMs", "complete elapsedMs"}));
  EXPECT_EQ(g_terminated_with.load(), 58114);
}

TEST_F(ExitSequenceTest, ClosingTheMainWindowWithNoGameEndsTheLauncherAndLogsTheDuplicate) {
  app::ExitSequence seq(20ms);
  test::FrameApp host(seq);
  ASSERT_EQ(host.setup_error(), "");
  ASSERT_TRUE(host.app().window("main")->close());
  ASSERT_EQ(host.wait_exit(10s), 0);
  auto s = stages();
  ASSERT_FALSE(s.empty());
  EXPECT_TRUE(s.front().starts_with("exit launcher version="));
  EXPECT_EQ(s.back(), "duplicate cleanup already ran for this process; ignoring the repeated exit event");
}

TEST_F(ExitSequenceTest, ClosingWhileAGameRunsIsRefusedAndTheWindowRebuilt) {
  app::ExitSequence seq(20ms);
  test::FrameApp host(seq);
  g_game_running = true;
  ASSERT_TRUE(host.app().window("main")->close());
  ASSERT_TRUE(test::eventually([&] { return host.app().window("main") != nullptr; }));
  EXPECT_FALSE(host.wait_exit(100ms));
  EXPECT_TRUE(test::eventually([&] { return exit_log().find("rebuilt (rebuild=1)") != std::string::npos; }));
  const auto log = exit_log();
  EXPECT_NE(log.find("launcher exit refused: the window went away without an explicit exit while a game runs "
                     "(closeRequested=true); keeping the game and rebuilding the window"),
            std::string::npos)
      << log;
  EXPECT_FALSE(seq.exit_started());
  // An explicit exit carries a code and is never refused.
  host.app().request_exit(0);
  EXPECT_EQ(host.wait_exit(10s), 0);
  EXPECT_TRUE(seq.exit_started());
}

TEST_F(ExitSequenceTest, AfterFiveFailedRebuildsItWaitsForTheGameThenExitsWithZero) {
  app::ExitSequence seq(20ms);
  test::FrameApp host(seq);
  g_game_running = true;
  env_.set("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--Remote-Debugging-Port=9222");
  ASSERT_TRUE(host.app().window("main")->close());
  ASSERT_TRUE(test::eventually([&] { return seq.rebuild_count() >= 7; }));
  EXPECT_FALSE(host.wait_exit(0ms));
  g_game_running = false;
  ASSERT_EQ(host.wait_exit(10s), 0);
  const auto log = exit_log();
  EXPECT_NE(
      log.find(
          "launcher window rebuild failed (rebuild=5): a DevTools port is open: this build does not start "
          "with one"),
      std::string::npos);
  EXPECT_EQ(log.find("(rebuild=6)"), std::string::npos);
  EXPECT_NE(log.find("launcher window not rebuilt and the game has ended; exiting the launcher"),
            std::string::npos);
  EXPECT_FALSE(host.app().window("main"));
}

TEST_F(ExitSequenceTest, TwoRacingRefusalsStartOneWatcher) {
  app::ExitSequence seq(1500ms);
  test::FrameApp host(seq);
  g_game_running = true;
  env_.set("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "remote-debugging");
  ASSERT_TRUE(host.app().window("main")->close());
  ASSERT_TRUE(test::eventually([&] { return seq.rebuild_count() >= 1; }));
  seq.rebuild_main_window(host.app());
  seq.rebuild_main_window(host.app());
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(seq.watcher_running());
  EXPECT_EQ(seq.rebuild_count(), 1u);  // a second watcher would have tried at once
  g_game_running = false;
  host.app().request_exit(0);
  EXPECT_EQ(host.wait_exit(10s), 0);
  EXPECT_TRUE(test::eventually([&] { return !seq.watcher_running(); }));
}

}  // namespace
}  // namespace qlm
