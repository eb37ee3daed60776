#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fakes/module_service.hpp"
#include "fakes/test_certificates.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "framework_gtk/signed_in_table.hpp"
#include "app/app_data_dir.hpp"
#include "install_config/install_config.hpp"
#include "main/run.hpp"
#include "servers/local_server_consent.hpp"
#include "servers/server_list_file.hpp"
#include "support/game_name_lock.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
using test::GtkHostedApp;

// The data folders in `dir` and the test build's files as the official install's game folder.
std::filesystem::path official_install(const test::TempFolder& dir, test::EnvGuard& env) {
  env.set("HOME", (dir.path() / "home").string());
  env.set("APPDATA", (dir.path() / "roaming").string());
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  const auto game = dir.path() / "Games" / "Gravewind";
  std::filesystem::create_directories(dir.path() / "home");
  std::filesystem::create_directories(game);
  std::filesystem::copy(std::filesystem::path(QLM_TEST_BUILD_FOLDER) / "files", game,
                        std::filesystem::copy_options::recursive);
  return game;
}

// The game's settings dialog in the real window over a located install: the test build's files
// with both runtime libraries beside the executable, the official install pointing at it, and a
// module host that serves no news but a maintenance that holds play. The
// install status is the real core's; the runtime check, whose manifest is not served in this
// release, answers an update, which the library shows once the dialog reports a change.
TEST(GtkSettingsDialog, TheSettingsDialogShowsTheInstallAndClosesByAPressOutsideIt) {
  // The dialog and the card ask whether the game runs: no other test's game may run meanwhile.
  test::GameNameLock game_name_lock;
  test::TempFolder dir;
  test::EnvGuard env;
  const auto game = official_install(dir, env);
  const auto binaries = game / "Morrow" / "Binaries" / "Win64";
  test::write_file(binaries / "Ashveil.dll", "ashveil runtime");
  test::write_file(binaries / "winmm.dll", "proxy runtime");
  const auto exe = binaries / "Gravewind-Win64-Shipping.exe";
  ASSERT_TRUE(install_config::write_install_config(exe));
  // The game's module serves none of its sections, only a maintenance that holds play.
  fakes::ModuleServiceFake modules;
  modules.set_document("/maintenance", {fakes::ModuleServiceFake::maintenance_document("draining", true),
                                        std::nullopt, std::nullopt});
  env.set("QLM_MODULE_URL", modules.module_origin());
  env.set("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string());

  // This release reads no account policy and serves no runtime manifest: both are answered here,
  // as the network will answer them.
  auto table = test::signed_in_table();
  const std::map<std::string_view, Json> answers{
      {"native_get_policy", Json::parse(R"({"channel":"stable"})")},
      {"check_runtime_update", Json::parse(R"({"available":true,"version":"2.0.0"})")}};
  for (auto& d : table) {
    const auto found = answers.find(d.name);
    if (found == answers.end()) continue;
    d.params.clear();
    d.kind = fw::CommandKind::sync;
    d.body = [value = found->second](fw::Call&) -> fw::CommandResult { return value; };
  }
  GtkHostedApp::run(
      [&](fw::Builder& b) { main::configure_builder(b, std::make_shared<fw::Dispatcher>(table)); },
      [&](GtkHostedApp& host) {
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
        ASSERT_TRUE(host.wait_for_page());
        const auto run = [&](const std::string& steps) {
          auto r = host.eval(steps + "; return true;");
          EXPECT_TRUE(r) << r.error() << " in: " << steps;
        };
        ASSERT_TRUE(host.until("document.querySelector('.shell')"));
        run("[...document.querySelectorAll('.nav-item')].find(b => "
            "b.textContent.includes('Library')).click()");
        ASSERT_TRUE(host.until("document.querySelector('[aria-label=\"Open the Gravewind page\"]')"));
        // Maintenance holds the cover's Play and says why: under it, as its description and tooltip.
        const std::string blocked = "Gravewind is under maintenance. We will be back soon.";
        ASSERT_TRUE(
            host.until("document.querySelector('.game-card .play-button')?.title === '" + blocked + "'", 20));
        auto cover = host.eval(
            "const b = document.querySelector('.game-card .play-button');"
            "return {disabled: b.disabled, described: "
            "document.getElementById(b.getAttribute('aria-describedby'))?.textContent};");
        ASSERT_TRUE(cover) << cover.error();
        EXPECT_EQ((*cover)["disabled"], true);
        EXPECT_EQ((*cover)["described"], blocked);
        EXPECT_TRUE(host.picture(QLM_ARTEFACTS, "gtk-cover-maintenance.png"));
        run("document.querySelector('[aria-label=\"Open the Gravewind page\"]').click()");
        ASSERT_TRUE(host.until("document.querySelector('.game-settings-gear')"));

        // The module serves no news: neither the sections nor their tabs are drawn.
        ASSERT_TRUE(
            host.until("document.querySelector('.game-section-nav') && "
                       "![...document.querySelectorAll('.game-section-nav .ktab')]"
                       ".some(b => b.textContent === 'News' || b.textContent === 'Patch notes')",
                       20));
        EXPECT_TRUE(host.until("!document.querySelector('[data-section=news], [data-section=patch-notes]')"));

        run("document.querySelector('.game-settings-gear').click()");
        ASSERT_TRUE(
            host.until("document.querySelector('[data-testid=exe-sha]')?.textContent.includes('…')", 30));
        auto shown = host.eval(
            "const d = document.querySelector('.modal');"
            "return {folder: d.querySelector('[data-testid=game-folder]').textContent,"
            " problem: !!d.querySelector('[data-testid=install-problem]'),"
            " close: !!d.querySelector('.modal-close[aria-label=Close]')};");
        ASSERT_TRUE(shown) << shown.error();
        EXPECT_EQ((*shown)["folder"], game.string());
        EXPECT_EQ((*shown)["problem"], false);
        EXPECT_EQ((*shown)["close"], true);
        // The window draws no blur behind a panel, so the dialog is opaque: its colours carry no
        // transparency, and the page never reads through it.
        auto panel = host.eval(
            "const m = getComputedStyle(document.querySelector('.modal'));"
            "return {blur: CSS.supports('backdrop-filter', 'blur(1px)'), image: m.backgroundImage, colour: "
            "m.backgroundColor};");
        ASSERT_TRUE(panel) << panel.error();
        EXPECT_EQ((*panel)["blur"], false);
        EXPECT_EQ((*panel)["image"].get<std::string>().find("rgba"), std::string::npos) << *panel;
        EXPECT_TRUE(host.picture(QLM_ARTEFACTS, "gtk-settings-dialog.png"));

        // Verified: nothing was applied here; the dialog tells the library, which asks for the runtime.
        run("[...document.querySelectorAll('.modal button')].find(b => b.textContent === 'Verify "
            "runtime').click()");
        ASSERT_TRUE(host.until("document.querySelector('.modal .game-runtime-section .feedback')", 20));
        auto verified =
            host.eval("return document.querySelector('.modal .game-runtime-section .feedback').textContent;");
        ASSERT_TRUE(verified) << verified.error();
        EXPECT_EQ(*verified,
                  "No signed release has been applied to this folder yet, so there is nothing to compare.");

        // A press on the scrim, outside the dialog, closes it.
        run("const s = document.querySelector('.modal-scrim');"
            "s.dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));"
            "s.dispatchEvent(new MouseEvent('click', {bubbles: true}))");
        ASSERT_TRUE(host.until("!document.querySelector('.modal')"));
        run("[...document.querySelectorAll('.game-header button')].find(b => b.textContent.includes('Back to "
            "the library')).click()");
        ASSERT_TRUE(
            host.until("[...document.querySelectorAll('.game-card')].some(c => "
                       "c.textContent.includes('Update available'))",
                       20));
        EXPECT_TRUE(host.picture(QLM_ARTEFACTS, "gtk-library-runtime-update.png"));
      });
}

// A local server picked with no copy of its own: the library card and the settings dialog give
// one answer, though the official install is there, and where Play would refuse the page offers
// to locate the copy instead.
TEST(GtkSettingsDialog, ALocalServerWithoutItsOwnCopyReadsNotInstalledOnTheCardAndInTheDialog) {
  // The dialog and the card ask whether the game runs: no other test's game may run meanwhile.
  test::GameNameLock game_name_lock;
  test::TempFolder dir;
  test::EnvGuard env;
  const auto game = official_install(dir, env);
  ASSERT_TRUE(install_config::write_install_config(game / "Morrow" / "Binaries" / "Win64" /
                                                   "Gravewind-Win64-Shipping.exe"));
  const auto data = app::app_data_dir();
  ASSERT_TRUE(data);
  const auto lan =
      servers::add_server_body(*data, {servers::ServerKind::local, "Fake LAN", "http://127.0.0.1:9", {}});
  ASSERT_TRUE(lan);
  ASSERT_TRUE(servers::local_server_consent().acknowledge(lan->id, false));
  fakes::ModuleServiceFake modules;
  env.set("QLM_MODULE_URL", modules.module_origin());
  env.set("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string());

  GtkHostedApp::run(
      [&](fw::Builder& b) {
        main::configure_builder(b, std::make_shared<fw::Dispatcher>(test::signed_in_table()));
      },
      [&](GtkHostedApp& host) {
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
        ASSERT_TRUE(host.wait_for_page());
        const auto run = [&](const std::string& steps) {
          auto r = host.eval(steps + "; return true;");
          EXPECT_TRUE(r) << r.error() << " in: " << steps;
        };
        ASSERT_TRUE(host.until("document.querySelector('.shell')"));
        // Picked once the launcher runs: its start returns the choice to the official server.
        ASSERT_TRUE(servers::select_server_body(*data, lan->id));
        run("[...document.querySelectorAll('.nav-item')].find(b => "
            "b.textContent.includes('Library')).click()");
        ASSERT_TRUE(
            host.until("document.querySelector('.game-card')?.textContent.includes('Not installed')", 20));
        // Play could only refuse: the card does not offer it, and offers to locate the copy.
        ASSERT_TRUE(host.until(
            "[...document.querySelectorAll('.game-card .play-hold-action')].some(b => b.textContent === "
            "'Locate game') && document.querySelector('.game-card .play-button').disabled",
            20));
        EXPECT_TRUE(host.picture(QLM_ARTEFACTS, "gtk-library-local-server.png"));
        run("document.querySelector('[aria-label=\"Open the Gravewind page\"]').click()");
        ASSERT_TRUE(
            host.until("document.querySelector('.play-hero .play-hold-action') && "
                       "document.querySelector('.play-hero .play-button').disabled",
                       20));
        EXPECT_TRUE(host.picture(QLM_ARTEFACTS, "gtk-game-page-local-server.png"));
        ASSERT_TRUE(host.until("document.querySelector('.game-settings-gear')"));
        run("document.querySelector('.game-settings-gear').click()");
        ASSERT_TRUE(
            host.until("[...document.querySelectorAll('.modal h3')].some(h => h.textContent === 'No "
                       "installation selected')",
                       20));
        EXPECT_TRUE(host.until(
            "[...document.querySelectorAll('.modal button')].some(b => b.textContent === 'Locate game')"));
        EXPECT_TRUE(host.picture(QLM_ARTEFACTS, "gtk-settings-dialog-local-server.png"));
      });
}

}  // namespace
}  // namespace qlm
