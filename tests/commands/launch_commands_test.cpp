// The game process commands and the game-run event through the headless host.
#include <gtest/gtest.h>

#include <future>

#include "app/game_run_notifier.hpp"
#include "commands/launch_commands.hpp"
#include "framework/hosted_app.hpp"
#include "launch/process/running_game.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;

class LaunchCommandsTest : public ::testing::Test {
 protected:
  LaunchCommandsTest() { env_.set("LOCALAPPDATA", dir_.path().string()); }
  test::TempFolder dir_;
  test::EnvGuard env_;
};

TEST_F(LaunchCommandsTest, TheDirectStartIsRefusedBeforeItPreparesAnything) {
  test::HostedApp host(commands::launch_commands());
  EXPECT_EQ(host.call("secure_launch", R"({"expectedChannel":"stable"})"),
            (std::pair<int, Json>{400, "GRAVEWIND_LAUNCH_UNAVAILABLE"}));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "QUILLMOR" / "Logs" / "Sessions"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "QUILLMOR" / "Logs" / "launcher.log"));
  EXPECT_FALSE(launch::direct_start_in_progress().load());
  // A missing or wrong argument is the framework's argument error, not the refusal.
  for (const char* body : {"{}", R"({"expectedChannel":7})"}) {
    auto [status, answer] = host.call("secure_launch", body);
    EXPECT_EQ(status, 400);
    ASSERT_TRUE(answer.is_string());
    EXPECT_NE(answer.get<std::string>(), "GRAVEWIND_LAUNCH_UNAVAILABLE");
    EXPECT_NE(answer.get<std::string>().find("expectedChannel"), std::string::npos) << answer.dump();
  }
}

// Behind the refusal the direct start is whole: its runtime step is the launcher's own runtime
// update (here it ends where this release's updates end, at the manifest's address for stable),
// and it holds the runtime lock.
TEST_F(LaunchCommandsTest, BehindTheRefusalTheStartHasItsRuntimeUpdateAndLock) {
  env_.set("APPDATA", (dir_.path() / "roaming").string());
  test::HostedApp host(commands::launch_commands());
  auto parts = commands::launcher_direct_launch_parts(&host.app());
  ASSERT_TRUE(parts.run_runtime_update);
  ASSERT_TRUE(parts.wait_runtime_lock);
  EXPECT_EQ(play::launch_game_secure("stable", parts),
            std::unexpected(app::CodedError("CORE_GRAVEWIND_MODULE_PENDING")));
}

TEST_F(LaunchCommandsTest, IsGameRunningAnswersFromTheRunningGame) {
  test::HostedApp host(commands::launch_commands());
  launch::running_game_pid().store(31337);
  EXPECT_EQ(host.call("is_game_running"), (std::pair<int, Json>{200, true}));
  launch::running_game_pid().store(0);
  auto [status, answer] = host.call("is_game_running");
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(answer.is_boolean());
}

TEST_F(LaunchCommandsTest, TheGameRunNotifierReachesTheMainWindow) {
  test::HostedApp host(commands::launch_commands());
  ASSERT_TRUE(app::set_game_run_notifier([&app = host.app()] { app::emit_game_run_changed(app); }));
  EXPECT_FALSE(app::set_game_run_notifier([] {}));  // the first notifier stays
  const std::string frame = host.event_frame("game-run-changed", [] { app::notify_game_run_changed(); });
  EXPECT_EQ(frame.substr(0, 36), "event: game-run-changed\ndata: null\n\n");
}

}  // namespace
}  // namespace qlm
