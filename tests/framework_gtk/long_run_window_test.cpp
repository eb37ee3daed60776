// The launcher in the real window for several minutes, as a player has it on a desktop: against
// the demo network's fakes (one process of its own, as `scripts/run --demo` starts it), it signs
// in through the form, stays idle, installs the game and its overlay, stays idle, plays the
// stand-in game through the starter and stays idle again. Every few seconds of the idle stretches
// the page must still answer; a build whose checks end the process when the web view's engine
// releases a context fails here.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "commands/command_table.hpp"
#include "framework_gtk/fake_network_process.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "main/run.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using test::GtkHostedApp;
using namespace std::chrono_literals;

QLM_OWN_PROCESS_TEST(GtkLongRun, TheLauncherStaysUpThroughSignInIdleInstallAndPlay) {
  test::TempFolder dir;
  test::EnvGuard env;
  test::FakeNetworkProcess net(QLM_FAKE_NETWORK);
  ASSERT_TRUE(net.ready().is_object()) << "the fake network did not start";
  ASSERT_TRUE(net.control(
      "/account/players",
      {{"email", "long.run@example.test"}, {"password", "long-run-pass-1"}, {"accountId", "acc-long"}}));
  ASSERT_TRUE(net.control("/modules/overlay-release",
                          {{"sequence", 1}, {"tag", "long-run"}, {"standInStarter", true}}));
  env.set("HOME", (dir.path() / "home").string());
  env.set("APPDATA", (dir.path() / "roaming").string());
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  env.set("QLM_ACCOUNT_URL", net.service("account"));
  env.set("QLM_PAY_URL", net.service("pay"));
  env.set("QLM_MODULE_URL", net.service("modules"));
  env.set("QLM_CA_BUNDLE", net.ca_bundle());
  std::filesystem::create_directories(dir.path() / "home");

  GtkHostedApp::run(
      [&](fw::Builder& b) {
        main::configure_builder(b, std::make_shared<fw::Dispatcher>(commands::command_table()));
      },
      [&](GtkHostedApp& host) {
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
        ASSERT_TRUE(host.wait_for_page());
        const auto until = [&](const std::string& condition, int seconds = 60) {
          return host.until(condition, seconds);
        };
        const auto run = [&](const std::string& steps) {
          auto r = host.eval(steps + "; return true;");
          EXPECT_TRUE(r) << r.error() << " in: " << steps;
        };
        // A command through the page's bridge: {"ok": answer} or {"error": rejection}; an
        // evaluation that fails as such (the page between two states) is tried again.
        const auto invoke = [&](const std::string& command, const fw::Json& args = fw::Json::object()) {
          const std::string script = "try { return {ok: await window.__QLM_BRIDGE__.invoke(" +
                                     fw::Json(command).dump() + ", " + args.dump() +
                                     ")}; } catch (e) { return {error: e}; }";
          std::expected<fw::Json, std::string> r;
          for (int attempt = 0; attempt < 10; ++attempt) {
            r = host.eval(script);
            if (r && r->is_object()) return *r;
            std::this_thread::sleep_for(1s);
          }
          return fw::Json{{"error", r ? r->dump() : r.error()}};
        };
        const auto picture = [&](const std::string& name) {
          const auto file = std::filesystem::path(QLM_ARTEFACTS) / ("gtk-long-run-" + name + ".png");
          EXPECT_TRUE(host.save_page_picture(file)) << name;
          EXPECT_GT(std::filesystem::file_size(file), 10000u) << name;
        };
        // Idle: nothing is asked of the launcher, not even of its page's script (whose engine
        // then has nothing to keep it busy), but that its window stays up; the page must answer
        // once the idle stretch is over.
        const auto stays_up = [&](std::chrono::seconds length) -> std::string {
          const auto end = std::chrono::steady_clock::now() + length;
          while (std::chrono::steady_clock::now() < end) {
            const bool shown = host.on_main([&] {
              auto w = host.window();
              return w && gtk_widget_get_visible(GTK_WIDGET(w->gtk_window()));
            });
            if (!shown) return "the main window went away";
            std::this_thread::sleep_for(5s);
          }
          return until("document.querySelector('.shell')", 60) ? "" : "the page stopped answering";
        };

        // Sign-in through the form.
        ASSERT_TRUE(until("document.querySelector('.auth-card form')"));
        run("const byLabel = (t) => { const l = [...document.querySelectorAll('label')].find(x => "
            "x.textContent.trim() === t);"
            "  return l && (l.htmlFor ? document.getElementById(l.htmlFor) : l.querySelector('input')); };"
            "const fill = (t, v) => { const i = byLabel(t);"
            "  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(i, v);"
            "  i.dispatchEvent(new Event('input', {bubbles: true})); };"
            "fill('Email', 'long.run@example.test'); fill('Password', 'long-run-pass-1');"
            "[...document.querySelectorAll('button')].find(b => b.textContent.trim() === 'Sign in').click()");
        ASSERT_TRUE(until("document.querySelector('.shell')"));
        picture("signed-in");
        ASSERT_EQ(stays_up(60s), "");

        // The game joins the library; its page's install panel installs it into the suggested
        // folder, and the overlay release waiting on the module host is applied after it.
        const auto added = invoke("library_add", {{"gameId", "gravewind"}});
        ASSERT_FALSE(added.contains("error")) << added.dump();
        run("[...document.querySelectorAll('.nav-item')].find(b => "
            "b.textContent.includes('Library')).click()");
        ASSERT_TRUE(until("document.querySelector('.install-panel[data-view=\"setup\"] .install-space')"));
        run("[...document.querySelectorAll('.install-panel button')].find(b => b.textContent === 'Install "
            "game').click()");
        const auto exe = dir.path() / "home" / "Games" / "Gravewind" / "Morrow" / "Binaries" / "Win64" /
                         "Gravewind-Win64-Shipping.exe";
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return std::filesystem::exists(exe); }, 180));
        ASSERT_TRUE(until("!document.querySelector('.install-panel[data-view=\"running\"]')", 180));
        fw::Json view;
        ASSERT_TRUE(GtkHostedApp::eventually(
            [&] {
              view = invoke("game_update_view", {{"gameId", "gravewind"}});
              return view.contains("ok") && view["ok"].is_object() &&
                     view["ok"].value("lastJob", fw::Json()) == "applied";
            },
            180))
            << view.dump();
        picture("installed");
        ASSERT_EQ(stays_up(60s), "");

        // Play from the game's page: the starter starts the stand-in game, which runs a few
        // seconds and ends.
        run("document.querySelector('.game-card[data-game=gravewind] .game-card-open').click()");
        ASSERT_TRUE(until("document.querySelector('.play-control.play-hero .play-button')"));
        const auto played = invoke("game_play", {{"gameId", "gravewind"}});
        ASSERT_EQ(played, (fw::Json{{"ok", nullptr}}));
        const auto running = [&] {
          const auto states = invoke("game_states");
          if (!states.contains("ok") || !states["ok"].is_array()) return false;
          for (const auto& g : states["ok"])
            if (g.is_object() && g.value("gameId", "") == "gravewind") return g.value("running", false);
          return false;
        };
        ASSERT_TRUE(GtkHostedApp::eventually(running, 60)) << "the game did not start";
        picture("playing");
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return !running(); }, 120)) << "the game did not end";
        ASSERT_EQ(stays_up(60s), "");
        picture("after-play");
      });
}

}  // namespace
}  // namespace qlm
