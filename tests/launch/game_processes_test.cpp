#include "launch/process/game_processes.hpp"

#include <gtest/gtest.h>

#include "launch/process/running_game.hpp"
#include "platform/child_process.hpp"
#include "stand_in.hpp"
#include "support/system_rules.hpp"

namespace qlm::launch {
namespace {

using test::run_named;
using test::StandIn;

TEST(GameProcesses, ServerWordIsAWholeWordInAnyCase) {
  EXPECT_TRUE(is_server_instance("\"/g/Gravewind-Win64-Shipping.exe\" -SERVER -log"));
  EXPECT_TRUE(is_server_instance("a\xE2\x80\x83-server"));  // after an em space
  EXPECT_TRUE(is_server_instance("-Server"));
  EXPECT_FALSE(is_server_instance("-serverless -port=-server"));
  EXPECT_FALSE(is_server_instance(""));
}

TEST(GameProcesses, TheGameIsFoundByItsFileNameWithPathAndCommandLine) {
  StandIn game;
  EXPECT_EQ(is_game_process_running(), false);
  auto child = run_named(game, " -log \"two words\"");
  auto found = find_game_process_by_path(kGameImageName);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].pid, static_cast<std::uint32_t>(child.pid()));
  EXPECT_EQ((*found)[0].image_path, game.exe().string());
  const std::string program =
      test::kListedCommandLinesAsStarted ? "\"" + game.exe().string() + "\"" : game.exe().string();
  EXPECT_EQ((*found)[0].command_line, program + " -log \"two words\"");
  EXPECT_EQ(is_game_process_running(), true);
  EXPECT_EQ(any_game_process(), true);
  ASSERT_TRUE(child.terminate(1));
  (void)child.wait();
  EXPECT_EQ(is_game_process_running(), false);
}

TEST(GameProcesses, AServerInstanceIsNotThePlayersGame) {
  StandIn game;
  auto child = run_named(game, " -SERVER");
  EXPECT_EQ(is_game_process_running(), false);
  EXPECT_EQ(any_game_process(), true);
  // A directly started game counts whatever the list says.
  running_game_pid().store(4242);
  EXPECT_EQ(is_game_process_running(), true);
  running_game_pid().store(0);
  ASSERT_TRUE(child.terminate(1));
  (void)child.wait();
}

TEST(GameProcesses, TheNameMatchesInAnyCaseAndAnEndedProcessIsLeftOut) {
  StandIn game("GRAVEWIND-WIN64-SHIPPING.EXE");
  game.script({}, false);
  auto exe = game.open_exe();
  const std::string line = "\"" + game.exe().string() + "\"";
  platform::StartRequest r;
  r.executable_fd = exe.get();
  r.command_line = line;
  auto started = platform::start_suspended(r);
  exe.reset();
  ASSERT_TRUE(started);
  auto found = find_game_process_by_path(kGameImageName);
  ASSERT_TRUE(found);
#ifndef _WIN32
  // Stopped before its program ran, it is still the launcher's own image (on Windows a suspended
  // process is already the game's image).
  EXPECT_TRUE(found->empty());
#endif
  game.script({"sleep_ms=300000"}, false);
  ASSERT_TRUE(started->process.resume());
  ASSERT_TRUE(game.wait_record());
  found = find_game_process_by_path(kGameImageName);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->size(), 1u);
  ASSERT_TRUE(started->process.terminate(1));
  ASSERT_TRUE(started->process.ended_within(std::chrono::seconds(5)));
  // Ended but not yet reaped: no longer a running game.
  found = find_game_process_by_path(kGameImageName);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty());
  (void)started->process.wait();
}

TEST(RunningGame, TheServerLabelReadsNoneWhileNoGameRuns) {
  set_running_game_server("official");
  EXPECT_EQ(running_game_server(), std::nullopt);
  running_game_pid().store(77);
  EXPECT_EQ(running_game_server(), "official");
  EXPECT_FALSE(clear_running_game_pid(78));
  EXPECT_TRUE(clear_running_game_pid(77));
  EXPECT_EQ(running_game_server(), std::nullopt);
}

}  // namespace
}  // namespace qlm::launch
