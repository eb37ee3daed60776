// On Linux an update may replace the game's file while it runs; Windows keeps a running
// program's file from being replaced.
#include <gtest/gtest.h>

#include "launch/process/game_processes.hpp"
#include "launch/stand_in.hpp"

namespace qlm::launch {
namespace {

using test::run_named;
using test::StandIn;

// An update may replace the game's file while it runs: the kernel then names the running file
// "PATH (deleted)", and the game still runs from PATH.
TEST(GameProcesses, AGameWhoseFileWasReplacedStillRuns) {
  StandIn game;
  auto child = run_named(game, "");
  const auto fresh = std::filesystem::path(game.exe().string() + ".new");
  std::filesystem::copy_file(game.exe(), fresh);
  std::filesystem::rename(fresh, game.exe());
  auto found = find_game_process_by_path(kGameImageName);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].image_path, game.exe().string());
  EXPECT_EQ(is_game_process_running(), true);
  ASSERT_TRUE(child.terminate(1));
  (void)child.wait();
}

}  // namespace
}  // namespace qlm::launch
