#include <gtest/gtest.h>

#include <filesystem>

#include "commands/command_table.hpp"
#include "fakes/account_profile_service.hpp"
#include "fakes/module_service.hpp"
#include "fakes/test_certificates.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "main/run.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using test::GtkHostedApp;

// The road's key screens in the real window with nothing answered in the page's place: the
// player signs in against the account fake, the signed-in library shows the game with its install
// panel, the install runs from the module fake to its end, and each view is saved as a picture.
QLM_OWN_PROCESS_TEST(GtkPlayerRoad, SignedInGamePageAndInstallPanelInTheRealWindow) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.set("HOME", (dir.path() / "home").string());
  env.set("APPDATA", (dir.path() / "roaming").string());
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  std::filesystem::create_directories(dir.path() / "home");
  fakes::AccountProfileFake account;
  account.add_player("gtk.road@example.test", "road-pass-123", "acc-road", true, {});
  fakes::ModuleServiceFake modules;
  modules.serve_base_build(std::filesystem::path(QLM_TEST_BUILD_FOLDER) / "files.json",
                           std::filesystem::path(QLM_TEST_BUILD_FOLDER) / "files");
  env.set("QLM_ACCOUNT_URL", account.base_url());
  env.set("QLM_MODULE_URL", modules.module_origin());
  env.set("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string());

  // The account fake keeps no game library: the library answers the game, all else is real.
  auto table = commands::command_table();
  for (auto& d : table) {
    if (d.name != "library_list") continue;
    d.params.clear();
    d.kind = fw::CommandKind::sync;
    d.body = [](fw::Call&) -> fw::CommandResult {
      return fw::Json::parse(R"([{"gameId":"gravewind","addedAt":"2026-03-01T10:00:00Z","status":"unlinked"}])");
    };
  }
  GtkHostedApp::run(
      [&](fw::Builder& b) { main::configure_builder(b, std::make_shared<fw::Dispatcher>(table)); },
      [&](GtkHostedApp& host) {
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
        ASSERT_TRUE(host.wait_for_page());
        const auto until = [&](const std::string& condition, int seconds = 30) {
          return GtkHostedApp::eventually(
              [&] {
                auto r = host.eval("return !!(" + condition + ");");
                return r && *r == true;
              },
              seconds);
        };
        const auto run = [&](const std::string& steps) {
          auto r = host.eval(steps + "; return true;");
          EXPECT_TRUE(r) << r.error() << " in: " << steps;
        };
        const auto picture = [&](const std::string& name) {
          std::this_thread::sleep_for(std::chrono::milliseconds(900));
          const auto shot = std::filesystem::path(QLM_ARTEFACTS) / name;
          EXPECT_TRUE(host.on_main([&] { return test::save_window_picture(host.window()->gtk_window(), shot); }));
          EXPECT_GT(std::filesystem::file_size(shot), 10000u) << name;
        };

        // A real sign-in through the form.
        ASSERT_TRUE(until("document.querySelector('.auth-card form')"));
        run("const byLabel = (t) => { const l = [...document.querySelectorAll('label')].find(x => x.textContent.trim() === t);"
            "  return l && (l.htmlFor ? document.getElementById(l.htmlFor) : l.querySelector('input')); };"
            "const fill = (t, v) => { const i = byLabel(t);"
            "  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(i, v);"
            "  i.dispatchEvent(new Event('input', {bubbles: true})); };"
            "fill('Email', 'gtk.road@example.test'); fill('Password', 'road-pass-123');"
            "[...document.querySelectorAll('button')].find(b => b.textContent.trim() === 'Sign in').click()");
        ASSERT_TRUE(until("document.querySelector('.shell')"));

        // The signed-in game page: the library with the game's install panel.
        run("[...document.querySelectorAll('.nav-item')].find(b => b.textContent.includes('Library')).click()");
        ASSERT_TRUE(until("document.querySelector('.install-panel[data-view=\"setup\"] .install-space')"));
        auto shown = host.eval(
            "return {title: document.querySelector('.install-panel .section-title').textContent,"
            " account: document.querySelector('[data-testid=profile-button]').textContent};");
        ASSERT_TRUE(shown) << shown.error();
        EXPECT_EQ((*shown)["title"], "Install Gravewind");
        picture("gtk-road-game-page.png");

        // The install from the module fake, to its end.
        run("[...document.querySelectorAll('.install-panel button')].find(b => b.textContent === 'Install game').click()");
        ASSERT_TRUE(until("!document.querySelector('.install-panel[data-view=\"setup\"]')"));
        picture("gtk-road-install-panel.png");
        const auto exe = dir.path() / "home" / "Games" / "Gravewind" / "Morrow" / "Binaries" / "Win64" /
                         "Gravewind-Win64-Shipping.exe";
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return std::filesystem::exists(exe); }, 60));
        ASSERT_TRUE(until("!document.querySelector('.install-panel[data-view=\"running\"]')", 60));
        picture("gtk-road-installed.png");
      });
}

}  // namespace
}  // namespace qlm
