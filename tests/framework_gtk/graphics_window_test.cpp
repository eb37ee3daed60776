/*
 * Opens a game's settings dialog in the launcher's real window, checks that its graphics card
 * shows the values of files written beforehand, then turns VSync off, saves, and checks the
 * settings file on disk. A command table with three fixed answers brings the page to that dialog,
 * while the other commands keep their own bodies. The files and the environment are ready before
 * the app starts. The clicks then follow one path, library, game page, settings, and each waits
 * for the element it needs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "commands/command_table.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "main/run.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
using test::GtkHostedApp;

// The whole command table, but the account restore answers a signed-in player whose library
// holds the game, and the game folder counts as located, so the page opens on the shell and the
// game's settings show their graphics card without an account service or a game install.
std::vector<fw::CommandDecl> signed_in_table() {
  auto table = commands::command_table();
  const std::map<std::string_view, Json> answers{
      {"qlmid_restore",
       Json::parse(R"({"account":{"accountId":"acc-1","displayName":"wren"},"restrictions":[]})")},
      {"library_list",
       Json::parse(R"([{"gameId":"gravewind","addedAt":"2026-03-01T10:00:00Z","status":"unlinked"}])")},
      {"get_install_status", Json::parse(R"({"located":true,"serverKind":"official"})")}};
  for (auto& d : table) {
    auto found = answers.find(d.name);
    // Commands outside the map stay real; the save checked at the end of the test relies on that.
    if (found == answers.end()) continue;
    d.params.clear();
    d.kind = fw::CommandKind::sync;
    // The map is gone when this function returns, so each body holds its own copy of its answer.
    d.body = [value = found->second](fw::Call&) -> fw::CommandResult { return value; };
  }
  return table;
}

// The expected texts follow from the two files written here: LastConfirmedFullscreenMode=0 shows
// as "Fullscreen", bUseVSync=True as a switch whose aria-checked is "true", and the current mode
// [2560,1440] as the resolution, since the ini file names none.
QLM_OWN_PROCESS_TEST(GtkGraphicsWindow, TheGameSettingsDialogShowsTheFilesInTheRealWindow) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.unset("APPDATA");
  env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
  // The ini folder below is built under this same path; if the two part, the dialog has no such
  // file to show.
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  const auto folder = dir.path() / "local" / "Morrow" / "Saved" / "Config" / "WindowsClient";
  std::filesystem::create_directories(folder);
  test::write_file(
      folder / "GameUserSettings.ini",
      "[/Script/Morrow.MorrowGameUserSettings]\r\nLastConfirmedFullscreenMode=0\r\nbUseVSync=True\r\n");
  // These facts take the place of the machine's own screen and graphics card, so the expected
  // resolution and card name do not vary with where the test runs.
  test::write_file(
      dir.path() / "display.json",
      R"({"modes":[[2560,1440],[1920,1080]],"current":[2560,1440],"adapters":["NVIDIA GeForce RTX 3060"]})");
  env.set("QLM_DISPLAY_FACTS", (dir.path() / "display.json").string());

  GtkHostedApp::run(
      [](fw::Builder& b) { main::configure_builder(b, std::make_shared<fw::Dispatcher>(signed_in_table())); },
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
        ASSERT_TRUE(until("document.querySelector('.shell')"));
        ASSERT_TRUE(
            host.eval("[...document.querySelectorAll('.nav-item')].find(b => "
                      "b.textContent.includes('Library')).click();"
                      "return true;"));
        ASSERT_TRUE(until("document.querySelector('[aria-label=\"Open the Gravewind page\"]')"));
        ASSERT_TRUE(host.eval(
            "document.querySelector('[aria-label=\"Open the Gravewind page\"]').click(); return true;"));
        ASSERT_TRUE(until("document.querySelector('[aria-label=\"Open Gravewind settings\"]')"));
        ASSERT_TRUE(host.eval(
            "document.querySelector('[aria-label=\"Open Gravewind settings\"]').click(); return true;"));
        ASSERT_TRUE(until("document.querySelector('.graphics-card .graphics-group')"));

        // Each combo box is found through the text of the element its aria-labelledby names. No
        // match gives undefined instead of throwing, so the other values still come back.
        auto shown = host.eval(
            "const card = document.querySelector('.graphics-card');"
            "const combo = (n) => [...card.querySelectorAll('[role=combobox]')].find(c =>"
            "  document.getElementById(c.getAttribute('aria-labelledby'))?.textContent === n)?.textContent;"
            "return {title: document.querySelector('.modal-title').textContent, mode: combo('Display mode'),"
            " resolution: combo('Resolution'), gpu: card.querySelector('.graphics-gpu').textContent,"
            " vsync: card.querySelector('[role=switch]').getAttribute('aria-checked')};");
        ASSERT_TRUE(shown) << shown.error();
        EXPECT_EQ((*shown)["title"], "Gravewind settings");
        EXPECT_EQ((*shown)["mode"], "Fullscreen");
        EXPECT_EQ((*shown)["resolution"], "2560 × 1440");
        EXPECT_EQ((*shown)["gpu"], "NVIDIA GeForce RTX 3060");
        EXPECT_EQ((*shown)["vsync"], "true");

        // Turning VSync off and saving reaches the real core and the file.
        ASSERT_TRUE(
            host.eval("document.querySelector('.graphics-card [role=switch]').click(); return true;"));
        // A click on a disabled button does nothing, so the test first waits for the changed
        // switch to enable saving.
        ASSERT_TRUE(until("!document.querySelector('.graphics-footer .btn-primary').disabled"));
        ASSERT_TRUE(
            host.eval("document.querySelector('.graphics-footer .btn-primary').click(); return true;"));
        // The success banner marks the end of the save; the file read before it could still hold
        // bUseVSync=True.
        ASSERT_TRUE(until("document.querySelector('.graphics-card .banner.success')"));
        // The search includes the CRLF, so the rewritten line must also keep the line ending the
        // file was written with.
        EXPECT_NE(test::read_file(folder / "GameUserSettings.ini").find("bUseVSync=False\r\n"),
                  std::string::npos);

        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        const auto shot = std::filesystem::path(QLM_ARTEFACTS) / "gtk-graphics-settings.png";
        EXPECT_TRUE(host.save_page_picture(shot));
        EXPECT_GT(std::filesystem::file_size(shot), 10000u);
      });
}

}  // namespace
}  // namespace qlm
