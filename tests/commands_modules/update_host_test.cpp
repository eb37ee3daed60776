// The update controller over its real host inside the launcher: the account's channel from the
// backend's policy with the module session, the pre-release feed at the pinned module base with
// the session's bearer, the official install as the game folder, and the update commands.
#include <gtest/gtest.h>

#include <thread>

#include "commands/update_commands.hpp"
#include "install_config/install_config.hpp"
#include "modules_app.hpp"
#include "overlay/applied_record.hpp"
#include "overlay/channel_refresh.hpp"
#include "overlay/signed_feed.hpp"
#include "overlay/state_folder.hpp"
#include "overlay/update_state.hpp"
#include "overlay/update_view.hpp"

namespace qlm::commands::testing {
namespace {

using fw::Json;

// The release on the module host's feed: its documents and its files.
void publish_on_module_host(fakes::ModuleServiceFake& host, const test::SignedRelease& release) {
  for (const auto& f : release.files) host.overlay_shelf().add(f.content);
  host.publish_feed_document(
      "/guard-manifests/" + release.channel + "/windows-x86_64/" + std::to_string(release.sequence),
      release.guard);
  host.publish_feed_document("/overlay/" + release.channel + "/windows-x86_64", release.envelope);
}

template <class Pred>
bool eventually(Pred done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(GravewindUpdateHost, ThePolicysChannelIsUpdatedFromThePinnedModuleBase) {
  ModulesApp app("[]", update_commands());
  test::EnvGuard env;
  env.set("APPDATA", (app.dir.path() / "roaming").string());
  env.set("LOCALAPPDATA", (app.dir.path() / "local").string());
  const auto game = app.dir.path() / "game";
  const auto exe = install_config::game_exe_in_root(game);
  std::filesystem::create_directories(exe.parent_path());
  std::filesystem::create_directories(game / "Morrow/Content/Paks");
  test::write_file(exe, "game");
  ASSERT_TRUE(install_config::write_install_config(exe));

  auto update = overlay::new_update_state(app.hosted->app(), nullptr);
  app.hosted->app().states().manage<overlay::UpdateState>(update, "UpdateState");
  auto& controller = *update->controller;
  // The controller works on the folder the play flow would start from: without a base pak the
  // configured install is no game folder yet.
  EXPECT_EQ(overlay::current_game_folder(controller), std::nullopt);
  test::write_file(game / "Morrow/Content/Paks/Morrow_0-WindowsClient.pak", "pak");
  EXPECT_EQ(overlay::current_game_folder(controller), std::filesystem::canonical(game));

  // Nobody signed in: stable, without asking the backend.
  EXPECT_EQ(controller.host().channel_from_policy(), feed::kChannelStable);
  EXPECT_EQ(app.module_fake->count("GET", fakes::ModuleServiceFake::path("/policy")), 0u);

  app.sign_in("acct-9");
  app.module_fake->set_policy_channel("beta");
  // The controller checks the release on the system's clock.
  const auto release = test::sign_release("beta", 3, 1, test::release_files("beta"), test::dated_from_now);
  publish_on_module_host(*app.module_fake, release);

  auto checked = overlay::refresh_channel(controller, true, "play");
  ASSERT_TRUE(checked) << overlay::feed_error_text(checked.error());
  EXPECT_EQ(checked->release.channel, "beta");
  EXPECT_EQ(controller.host().confirmed_channel(), feed::kChannelBeta);
  const auto index =
      app.module_fake->requests_to("GET", fakes::ModuleServiceFake::path("/overlay/beta/windows-x86_64"));
  ASSERT_EQ(index.size(), 1u);
  const auto bearer = index[0].header("Authorization");
  ASSERT_TRUE(bearer);
  EXPECT_TRUE(app.module_fake->access_token_valid(bearer->substr(7)));
  // The policy's answer is cached: a second refresh does not ask again.
  ASSERT_TRUE(overlay::refresh_channel(controller, true, "play"));
  EXPECT_EQ(app.module_fake->count("GET", fakes::ModuleServiceFake::path("/policy")), 1u);

  auto [status, answer] = app.call("game_update_action", Json{{"gameId", "gravewind"}});
  ASSERT_EQ(status, 200) << answer.dump();
  // The job ends applied, or staged and waiting when a game process runs on this machine (the
  // host asks the real process list, which other tests may fill).
  ASSERT_TRUE(eventually([&] {
    auto view = overlay::build_game_update_view(controller);
    return view.jobs_finished >= 1 && !view.job;
  }));
  const auto state_folder = overlay::update_state_folder();
  const bool applied = std::filesystem::exists(state_folder / overlay::kAppliedFile);
  EXPECT_TRUE(applied || std::filesystem::exists(state_folder / overlay::kStagedFile));
  for (const auto& f : release.files) {
    const auto placed = applied ? game / f.path : game / (f.path + ".qlmnew");
    EXPECT_EQ(test::read_file(placed), f.content) << f.path;
  }

  auto [view_status, view] = app.call("game_update_view", Json{{"gameId", "gravewind"}});
  ASSERT_EQ(view_status, 200);
  EXPECT_EQ(view["channel"], "beta");
  EXPECT_EQ(view["version"], "1.3.0");
  EXPECT_EQ(view["lastJob"], applied ? Json("applied") : Json(nullptr));
}

// The scheduler's thread outlives the launcher (a test's, or the player's on the way out): the
// host then asks nothing of it, finds no base, session or account, and tells nobody.
TEST(GravewindUpdateHost, AHostThatOutlivesTheLauncherAsksNothingOfIt) {
  ModulesApp app("[]", update_commands());
  test::EnvGuard env;
  env.set("APPDATA", (app.dir.path() / "roaming").string());
  env.set("LOCALAPPDATA", (app.dir.path() / "local").string());
  auto update = overlay::new_update_state(app.hosted->app(), nullptr);
  auto& host = update->controller->host();
  app.sign_in("acct-9");
  app.module_fake->set_policy_channel("beta");
  ASSERT_EQ(host.channel_from_policy(), feed::kChannelBeta);
  const auto asked = app.module_fake->count("GET", fakes::ModuleServiceFake::path("/policy"));

  app.hosted.reset();
  EXPECT_EQ(host.channel_from_policy(), feed::kChannelStable);
  EXPECT_EQ(host.confirmed_channel(), std::nullopt);
  EXPECT_FALSE(host.renew_feed_session(feed::kChannelBeta));
  EXPECT_FALSE(host.consent_outdated());
  EXPECT_EQ(host.feed_sources(feed::kChannelBeta), nullptr);
  host.notify_changed();
  EXPECT_EQ(app.module_fake->count("GET", fakes::ModuleServiceFake::path("/policy")), asked);
}

}  // namespace
}  // namespace qlm::commands::testing
