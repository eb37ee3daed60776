#include <gtest/gtest.h>

#include <filesystem>

#include "framework_gtk/gtk_hosted_app.hpp"
#include "framework_gtk/signed_in_table.hpp"
#include "main/run.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
using test::GtkHostedApp;

TEST(GtkGraphicsWindow, TheGameSettingsDialogShowsTheFilesInTheRealWindow) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.unset("APPDATA");
  env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  const auto folder = dir.path() / "local" / "Morrow" / "Saved" / "Config" / "WindowsClient";
  std::filesystem::create_directories(folder);
  test::write_file(folder / "GameUserSettings.ini",
                   "[/Script/Morrow.MorrowGameUserSettings]\r\nLastConfirmedFullscreenMode=0\r\nbUseVSync=True\r\n");
  test::write_file(dir.path() / "display.json",
                   R"({"modes":[[2560,1440],[1920,1080]],"current":[2560,1440],"adapters":["NVIDIA GeForce RTX 3060"]})");
  env.set("QLM_DISPLAY_FACTS", (dir.path() / "display.json").string());

  GtkHostedApp::run(
      [](fw::Builder& b) { main::configure_builder(b, std::make_shared<fw::Dispatcher>(test::signed_in_table())); },
      [&](GtkHostedApp& host) {
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
        ASSERT_TRUE(host.wait_for_page());
        ASSERT_TRUE(host.until("document.querySelector('.shell')"));
        ASSERT_TRUE(host.eval("[...document.querySelectorAll('.nav-item')].find(b => b.textContent.includes('Library')).click();"
                              "return true;"));
        ASSERT_TRUE(host.until("document.querySelector('[data-page=\"library\"] button')"));
        ASSERT_TRUE(host.eval("document.querySelector('[data-page=\"library\"] button').click(); return true;"));
        ASSERT_TRUE(host.until("document.querySelector('.graphics-card .graphics-group')"));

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
        ASSERT_TRUE(host.eval("document.querySelector('.graphics-card [role=switch]').click(); return true;"));
        ASSERT_TRUE(host.until("!document.querySelector('.graphics-footer .btn-primary').disabled"));
        ASSERT_TRUE(host.eval("document.querySelector('.graphics-footer .btn-primary').click(); return true;"));
        ASSERT_TRUE(host.until("document.querySelector('.graphics-card .banner.success')"));
        EXPECT_NE(test::read_file(folder / "GameUserSettings.ini").find("bUseVSync=False\r\n"), std::string::npos);

        EXPECT_TRUE(host.picture(QLM_ARTEFACTS, "gtk-graphics-settings.png"));
      });
}

}  // namespace
}  // namespace qlm
