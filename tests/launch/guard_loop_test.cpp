#include "launch/guard_loop/guard_loop.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "launch/process/running_game.hpp"
#include "support/temp_folder.hpp"

namespace qlm::launch {
namespace {

using namespace std::chrono_literals;

TEST(GuardLoop, BackOffDoublesToItsCap) {
  const GuardTiming t;
  EXPECT_EQ(guard_backoff(t, 1), 20s);
  EXPECT_EQ(guard_backoff(t, 2), 40s);
  EXPECT_EQ(guard_backoff(t, 3), 80s);
  EXPECT_EQ(guard_backoff(t, 4), 160s);
  EXPECT_EQ(guard_backoff(t, 5), 300s);
  EXPECT_EQ(guard_backoff(t, 4'000'000'000u), 300s);
}

std::size_t lines_in(const std::filesystem::path& log) {
  const auto text = test::read_file(log);
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(kGuardSkippedLine, at)) != std::string::npos; ++at) ++n;
  return n;
}

struct LoopRun {
  explicit LoopRun(GuardTiming timing) : thread([this, timing] { guard_loop(timing, stop); }) {}
  ~LoopRun() {
    stop.store(true);
    thread.join();
  }
  std::atomic<bool> stop{false};
  std::thread thread;
};

TEST(GuardLoop, AnOfficialGameIsNotedAtGrowingIntervalsOnly) {
  test::TempFolder session;
  set_session_log_path(session.path());
  set_running_game_server("official");
  running_game_pid().store(4242);
  const auto log = session.path() / "launcher.log";
  {
    // Scaled: lines at about 0, 200, 600 and 1400 ms.
    LoopRun run(GuardTiming{5ms, 200ms, 5000ms});
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(lines_in(log), 1u);
    std::this_thread::sleep_for(300ms);  // 400 ms
    EXPECT_EQ(lines_in(log), 2u);
    std::this_thread::sleep_for(600ms);  // 1000 ms
    EXPECT_EQ(lines_in(log), 3u);
  }
  EXPECT_NE(test::read_file(log).find(std::string(kGuardSkippedLine) + "out-of-scope\n"), std::string::npos);
  running_game_pid().store(0);
  set_session_log_path(std::nullopt);
}

TEST(GuardLoop, OtherServersAreNotNotedAndUnusedRolesAreCleared) {
  test::TempFolder session;
  set_session_log_path(session.path());
  set_running_game_server("realm-7");
  running_game_pid().store(4242);
  guard_state_update(kGuardRoleClient, "stale");
  guard_state_update(kGuardRoleHost, "stale");
  EXPECT_EQ(guard_state_entries(), 2u);
  {
    LoopRun run(GuardTiming{5ms, 60ms, 1000ms});
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(guard_state_entries(), 0u);
  EXPECT_FALSE(std::filesystem::exists(session.path() / "launcher.log"));
  running_game_pid().store(0);
}

TEST(GuardLoop, ClearingEmptiesEveryRole) {
  guard_state_update(kGuardRoleClient, "a");
  guard_state_update(kGuardRoleHost, "b");
  stop_guard_loop();
  EXPECT_EQ(guard_state_entries(), 0u);
}

}  // namespace
}  // namespace qlm::launch
