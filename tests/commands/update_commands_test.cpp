// The game update commands through the headless host: the view and its key order, the answers
// for another game and an overlay that is off, one verification at a time, the stored
// preferences and the pause request.
#include "commands/update_commands.hpp"

#include <gtest/gtest.h>

#include <future>

#include "framework/hosted_app.hpp"
#include "overlay/fake_update_host.hpp"
#include "support/temp_folder.hpp"
#include "support/latch.hpp"

namespace qlm {
namespace {

using fw::Json;

// Holds the verification inside the host until the test lets it go.
class HeldHost : public test::FakeUpdateHost {
 public:
  bool game_busy() override {
    if (hold.load()) {
      entered.count_down();
      released.wait();
    }
    return FakeUpdateHost::game_busy();
  }
  std::atomic<bool> hold{false};
  test::Latch entered{1};
  test::Latch released{1};
};

class UpdateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("LOCALAPPDATA", dir.path().string());
    std::filesystem::create_directories(dir.path() / "game");
    host->folder = dir.path() / "game";
    state = overlay::new_update_state(dir.path() / "state", host, std::make_shared<overlay::UpdateSettings>(),
                                      nullptr);
    app = std::make_unique<test::HostedApp>(commands::update_commands(), fw::headless::HeadlessOptions{},
                                            [this](fw::App& a) -> std::expected<void, std::string> {
                                              a.states().manage<overlay::UpdateState>(state, "UpdateState");
                                              return {};
                                            });
  }

  test::TempFolder dir;
  test::EnvGuard env;
  std::shared_ptr<HeldHost> host = std::make_shared<HeldHost>();
  std::shared_ptr<overlay::UpdateState> state;
  std::unique_ptr<test::HostedApp> app;
};

TEST_F(UpdateCommands, TheViewOfTheGameInItsDeclaredOrder) {
  auto [status, view] = app->call_raw("game_update_view", R"({"gameId":"gravewind"})");
  ASSERT_EQ(status, 200);
  EXPECT_EQ(
      view,
      R"({"enabled":true,"button":"play","percent":null,"closeGame":false,"mandatory":false,"notices":[],)"
      R"("paused":null,"channel":"stable","version":null,"job":null,"lastJob":null,"jobsFinished":0})");
  // Another game, and an overlay that is off, answer null rather than a view.
  EXPECT_EQ(app->call_raw("game_update_view", R"({"gameId":"other"})"),
            std::make_pair(200, std::string("null")));
  host->keys = false;
  EXPECT_EQ(app->call_raw("game_update_view", R"({"gameId":"gravewind"})"),
            std::make_pair(200, std::string("null")));
}

TEST_F(UpdateCommands, TheUpdateButtonRefusesAnotherGameAndAnOverlayThatIsOff) {
  EXPECT_EQ(app->call("game_update_action", R"({"gameId":"other"})"),
            std::make_pair(400, Json("CORE_GAME_LAUNCH_DISABLED")));
  host->keys = false;
  EXPECT_EQ(app->call("game_update_action", R"({"gameId":"gravewind"})"),
            std::make_pair(400, Json("CORE_GAME_LAUNCH_DISABLED")));
  // Another download holds the queue: the update is queued and the command answers null.
  host->keys = true;
  host->turn = false;
  EXPECT_EQ(app->call("game_update_action", R"({"gameId":"gravewind"})"), std::make_pair(200, Json(nullptr)));
  EXPECT_EQ(state->controller->view_copy().pending, overlay::PendingMark::queued());
}

TEST_F(UpdateCommands, OneVerificationRunsAtATime) {
  EXPECT_EQ(app->call("game_update_verify", R"({"gameId":"other"})"),
            std::make_pair(400, Json("CORE_GAME_LAUNCH_DISABLED")));
  host->hold = true;
  auto first = std::async(std::launch::async,
                          [&] { return app->call("game_update_verify", R"({"gameId":"gravewind"})"); });
  host->entered.wait();
  EXPECT_EQ(app->call("game_update_verify", R"({"gameId":"gravewind"})"),
            std::make_pair(400, Json("CORE_GAME_UPDATING")));
  host->hold = false;
  host->released.count_down();
  EXPECT_EQ(first.get(), std::make_pair(200, Json("nothingApplied")));
  // The flag is down again: a third call runs.
  EXPECT_EQ(app->call("game_update_verify", R"({"gameId":"gravewind"})"),
            std::make_pair(200, Json("nothingApplied")));
  host->folder.reset();
  EXPECT_EQ(app->call("game_update_verify", R"({"gameId":"gravewind"})"),
            std::make_pair(400, Json("CORE_LAUNCH_INSTALL_MISSING_LOCATE")));
}

TEST_F(UpdateCommands, ThePreferencesAndThePauseRequest) {
  EXPECT_EQ(app->call("game_update_prefs", R"({"autoUpdate":false,"speedLimitMbps":5000,"dlss":true})"),
            std::make_pair(200, Json(nullptr)));
  EXPECT_FALSE(state->prefs->auto_update.load());
  EXPECT_EQ(state->prefs->speed_limit.load(), 1'024'000'000u);
  EXPECT_TRUE(state->prefs->dlss_override.load());
  EXPECT_EQ(app->call("game_update_prefs", R"({"autoUpdate":true,"speedLimitMbps":0,"dlss":false})"),
            std::make_pair(200, Json(nullptr)));
  EXPECT_EQ(state->prefs->speed_limit.load(), 0u);
  EXPECT_TRUE(state->prefs->auto_update.load());
  auto [status, answer] =
      app->call("game_update_prefs", R"({"autoUpdate":true,"speedLimitMbps":-1,"dlss":false})");
  EXPECT_EQ(status, 400);

  // No update runs: the pause request changes nothing.
  EXPECT_EQ(app->call("game_update_pause"), std::make_pair(200, Json(nullptr)));
  EXPECT_FALSE(state->controller->control.stop.load());
}

}  // namespace
}  // namespace qlm
