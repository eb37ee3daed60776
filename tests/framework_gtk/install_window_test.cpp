#include <gtest/gtest.h>

#include <filesystem>

#include "commands/command_table.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "main/run.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
using test::GtkHostedApp;

// The whole command table, but the account restore answers a signed-in player, so the page opens
// on the shell without an account service.
std::vector<fw::CommandDecl> signed_in_table() {
  auto table = commands::command_table();
  for (auto& d : table) {
    if (d.name != "qlmid_restore") continue;
    d.params.clear();
    d.kind = fw::CommandKind::sync;
    d.body = [](fw::Call&) -> fw::CommandResult {
      return Json::parse(R"({"account":{"accountId":"acc-1","displayName":"wren"},"restrictions":[]})");
    };
  }
  return table;
}

TEST(GtkInstallWindow, TheInstallPanelAndTheDownloadsPageShowInTheRealWindow) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.set("HOME", (dir.path() / "home").string());
  env.set("APPDATA", (dir.path() / "roaming").string());
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  std::filesystem::create_directories(dir.path() / "home");
  const auto history = dir.path() / "roaming" / "com.quillmor.launcher" / "downloads";
  std::filesystem::create_directories(history);
  test::write_file(history / "history.json",
                   R"({"version":1,"next":2,"entries":[{"id":1,"gameId":"gravewind","kind":"install","bytes":81234,)"
                   R"("completedAt":1700000000,"version":"1.14.7","filesChanged":3}]})");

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
        const auto open = [&](const std::string& name) {
          return host.eval("[...document.querySelectorAll('.nav-item')].find(b => b.textContent.includes('" + name +
                           "')).click(); return true;");
        };
        const auto picture = [&](const std::string& name) {
          std::this_thread::sleep_for(std::chrono::milliseconds(800));
          const auto shot = std::filesystem::path(QLM_ARTEFACTS) / name;
          EXPECT_TRUE(host.on_main([&] { return test::save_window_picture(host.window()->gtk_window(), shot); }));
          EXPECT_GT(std::filesystem::file_size(shot), 10000u);
        };
        ASSERT_TRUE(until("document.querySelector('.shell')"));

        // The set-up view: the suggested folder under the home folder, with its space line.
        ASSERT_TRUE(open("Library"));
        ASSERT_TRUE(until("document.querySelector('.install-panel[data-view=\"setup\"] .install-space')"));
        auto setup = host.eval(
            "const p = document.querySelector('.install-panel');"
            "return {title: p.querySelector('.section-title').textContent,"
            " folder: p.querySelector('.install-folder').textContent,"
            " install: [...p.querySelectorAll('button')].find(b => b.textContent === 'Install game')?.disabled};");
        ASSERT_TRUE(setup) << setup.error();
        EXPECT_EQ((*setup)["title"], "Install Gravewind");
        EXPECT_EQ((*setup)["folder"], (dir.path() / "home" / "Games" / "Gravewind").string());
        EXPECT_EQ((*setup)["install"], false);
        picture("gtk-install-setup.png");

        // The downloads page: the stored history entry, the graph and the idle footer.
        ASSERT_TRUE(open("Downloads"));
        ASSERT_TRUE(until("document.querySelector('.dl-completed .dl-done-row')"));
        auto page = host.eval(
            "return {entry: document.querySelector('.dl-done-row').textContent,"
            " graph: !!document.querySelector('.speed-graph-net'),"
            " footer: document.querySelector('.dlm-footer').textContent};");
        ASSERT_TRUE(page) << page.error();
        EXPECT_NE((*page)["entry"].get<std::string>().find("Installation 1.14.7"), std::string::npos) << (*page)["entry"];
        EXPECT_EQ((*page)["graph"], true);
        EXPECT_NE((*page)["footer"].get<std::string>().find("No downloads running"), std::string::npos);
        picture("gtk-downloads-page.png");
      });
}

}  // namespace
}  // namespace qlm
