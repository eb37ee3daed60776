#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "commands/command_table.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "main/run.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
using test::GtkHostedApp;

// The Play button in the real window: a signed-in player whose library holds the game, its
// adapter enabled, and the game states saying the game runs until the test lets it stop. The
// button reads "Running" and is disabled while it runs, and "Play" once it no longer does.
QLM_OWN_PROCESS_TEST(GtkPlayWindow, ThePlayButtonFollowsTheGameStatesInTheRealWindow) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.unset("APPDATA");
  env.unset("LOCALAPPDATA");
  env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
  env.set("XDG_DATA_HOME", (dir.path() / "data").string());

  auto running = std::make_shared<std::atomic<bool>>(true);
  auto table = commands::command_table();
  for (auto& d : table) {
    std::optional<Json> fixed;
    if (d.name == "qlmid_restore")
      fixed = Json::parse(R"({"account":{"accountId":"acc-1","displayName":"wren"},"restrictions":[]})");
    if (d.name == "library_list")
      fixed = Json::parse(R"([{"gameId":"gravewind","addedAt":"2026-03-01T10:00:00Z","status":"unlinked"}])");
    if (d.name == "game_adapters_status") fixed = Json::parse(R"([{"gameId":"gravewind","enabled":true}])");
    if (d.name == "game_states") {
      d.params.clear();
      d.kind = fw::CommandKind::sync;
      d.body = [running](fw::Call&) -> fw::CommandResult {
        return Json::array(
            {Json{{"gameId", "gravewind"}, {"installed", true}, {"running", running->load()}}});
      };
      continue;
    }
    if (!fixed) continue;
    d.params.clear();
    d.kind = fw::CommandKind::sync;
    d.body = [value = *fixed](fw::Call&) -> fw::CommandResult { return value; };
  }
  GtkHostedApp::run(
      [&](fw::Builder& b) { main::configure_builder(b, std::make_shared<fw::Dispatcher>(table)); },
      [&](GtkHostedApp& host) {
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
        ASSERT_TRUE(host.wait_for_page());
        const auto until = [&](const std::string& condition) {
          return GtkHostedApp::eventually(
              [&] {
                auto r = host.eval("return !!(" + condition + ");");
                return r && *r == true;
              },
              20);
        };
        const std::string hero = "document.querySelector('.play-control.play-hero .play-button')";
        ASSERT_TRUE(until("document.querySelector('.shell')"));
        ASSERT_TRUE(
            host.eval("[...document.querySelectorAll('.nav-item')].find(b => "
                      "b.textContent.includes('Library')).click();"
                      "return true;"));
        ASSERT_TRUE(until("document.querySelector('.game-card[data-game=gravewind] .game-card-open')"));
        ASSERT_TRUE(
            host.eval("document.querySelector('.game-card[data-game=gravewind] .game-card-open').click(); "
                      "return true;"));
        ASSERT_TRUE(until(hero + " && " + hero + ".textContent === 'Running'"));
        auto shown =
            host.eval("const b = " + hero +
                      "; return {disabled: b.disabled, name: b.getAttribute('aria-label'),"
                      " width: b.getBoundingClientRect().width, height: b.getBoundingClientRect().height};");
        ASSERT_TRUE(shown) << shown.error();
        EXPECT_EQ((*shown)["disabled"], true);
        // "{name} is running", with the game's name as the page shows it.
        const auto page_title = host.eval("return document.querySelector('.game-title').textContent;");
        ASSERT_TRUE(page_title) << page_title.error();
        EXPECT_EQ((*shown)["name"], page_title->get<std::string>() + " is running");
        EXPECT_GT((*shown)["width"].get<double>(), 100.0);  // drawn as the large button, not collapsed
        EXPECT_GE((*shown)["height"].get<double>(), 40.0);

        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        const auto shot = std::filesystem::path(QLM_ARTEFACTS) / "gtk-play-running.png";
        EXPECT_TRUE(host.save_page_picture(shot));
        EXPECT_GT(std::filesystem::file_size(shot), 10000u);

        // The game has exited: the next read of the game states (on focus, or the 5 s poll) frees the button.
        running->store(false);
        ASSERT_TRUE(host.eval("window.dispatchEvent(new Event('qlm:game-states-refresh')); return true;"));
        ASSERT_TRUE(until(hero + ".textContent === 'Play' && !" + hero + ".disabled"));
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        const auto ready = std::filesystem::path(QLM_ARTEFACTS) / "gtk-play-ready.png";
        EXPECT_TRUE(host.save_page_picture(ready));
      });
}

}  // namespace
}  // namespace qlm
