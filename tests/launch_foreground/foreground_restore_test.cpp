// After the game the launcher gives its main window back only when the hand-over minimised it
// and the player has not restored it meanwhile.
#include <gtest/gtest.h>

#include "app/main_thread_call.hpp"
#include "framework/hosted_app.hpp"
#include "launch/foreground/foreground.hpp"

namespace qlm::launch {
namespace {

struct RestoreCase {
  const char* name;
  bool minimised_by_hand_over;
  bool minimised_now;
  bool minimised_after;
};

TEST(ForegroundRestore, TheMainWindowComesBackOnlyWhenTheHandOverMinimisedIt) {
  const std::vector<RestoreCase> cases = {
      {"minimised for the game", true, true, false},
      {"restored by the player meanwhile", true, false, false},
      {"minimised by the player, not the hand-over", false, true, true},
  };
  test::HostedApp host({});
  auto main = host.main_window();
  ASSERT_TRUE(main);
  for (const auto& c : cases) {
    ASSERT_TRUE(c.minimised_now ? main->minimize() : main->unminimize()) << c.name;
    launcher_minimised_for_game().store(c.minimised_by_hand_over);
    restore_launcher_after_game(&host.app());
    // The restore runs on the main thread: a job posted after it runs after it.
    ASSERT_TRUE(app::run_on_main(host.app(), [] { return true; })) << c.name;
    EXPECT_EQ(main->state().minimized, c.minimised_after) << c.name;
    EXPECT_FALSE(launcher_minimised_for_game().load()) << c.name;
  }
  restore_launcher_after_game(nullptr);  // no application: nothing to do
}

}  // namespace
}  // namespace qlm::launch
