// launcher_exit and launcher_relaunch while a game runs: the exit asks first, through the
// headless backend's scripted prompts.
#include <gtest/gtest.h>

#include "app/game_hooks.hpp"
#include "app/prompt_slot.hpp"
#include "commands/app_commands.hpp"
#include "framework/hosted_app.hpp"
#include "game_running_flag.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;

// Each test starts with a game running. The flag belongs to the whole process, so TearDown clears
// it for the tests that follow.
class ExitWhilePlayingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::game_running_flag() = true;
    // The process's one prompt slot: the test before may have left it cooling.
    app::native_prompt_slot().reset_for_tests();
    env_.set("LOCALAPPDATA", (dir_.path() / "local").string());
    env_.set("APPDATA", (dir_.path() / "roaming").string());
  }
  void TearDown() override { test::game_running_flag() = false; }
  // Writes the scripted prompt answers before building the host that is pointed at them. Call it
  // after SetUp has set the folders; each test gets a host of its own.
  std::unique_ptr<test::HostedApp> host_with_prompts(const std::string& answers) {
    test::write_file(dir_.path() / "prompts.json", answers);
    fw::headless::HeadlessOptions options;
    options.prompts = dir_.path() / "prompts.json";
    return std::make_unique<test::HostedApp>(commands::app_commands(), options);
  }
  test::TempFolder dir_;
  test::EnvGuard env_;
};

// The script is empty because no prompt is expected: a relaunch is refused outright with its own
// code, where an exit would ask.
TEST_F(ExitWhilePlayingTest, RelaunchIsRefusedWhileAGameRuns) {
  auto h = host_with_prompts("[]");
  EXPECT_EQ(h->call("launcher_relaunch"), (std::pair<int, Json>{400, "CORE_APP_RELAUNCH_GAME_RUNNING"}));
}

TEST_F(ExitWhilePlayingTest, AnEarlyConfirmIsNoAndTheNextPressWithinASecondIsBusy) {
  auto h = host_with_prompts(R"([{"button":"confirm","foregroundMs":400}])");
  // The confirm comes after 400 ms in the foreground, too early to count, so the command succeeds
  // with false and the launcher stays. The slot is then cooling, and the second call is refused as
  // busy without asking.
  EXPECT_EQ(h->call("launcher_exit"), (std::pair<int, Json>{200, false}));
  EXPECT_EQ(h->call("launcher_exit"), (std::pair<int, Json>{400, "CORE_REALM_PROMPT_BUSY"}));
}

TEST_F(ExitWhilePlayingTest, AConfirmAfterReadingExits) {
  auto h = host_with_prompts(R"([{"button":"confirm"}])");
  EXPECT_EQ(h->call("launcher_exit"), (std::pair<int, Json>{200, true}));
}

TEST_F(ExitWhilePlayingTest, AMinimisedLauncherIsNotAsked) {
  auto h = host_with_prompts(R"([{"button":"confirm"}])");
  // The scripted confirm would allow the exit if it were used. The busy code shows that a
  // minimised window stops the prompt from being raised at all.
  ASSERT_EQ(h->call("window_minimize").first, 200);
  EXPECT_EQ(h->call("launcher_exit"), (std::pair<int, Json>{400, "CORE_REALM_PROMPT_BUSY"}));
}

}  // namespace
}  // namespace qlm
