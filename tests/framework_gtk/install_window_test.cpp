/*
 * Walks the launcher's library and downloads pages in a real GTK window, using a prepared command
 * table, a temporary home folder and a history file written before the start. Scripts evaluated in
 * the page do the clicking and reading. Each page change is followed by a wait for an element of
 * the new view, and only then are its texts compared and a picture saved.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "framework_gtk/gtk_hosted_app.hpp"
#include "framework_gtk/signed_in_table.hpp"
#include "main/run.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
using test::GtkHostedApp;

// The launcher keeps one-per-process slots that the first app fills, so this walk gets its own
// process and does not meet another test's leftovers.
QLM_OWN_PROCESS_TEST(GtkInstallWindow, TheInstallPanelAndTheDownloadsPageShowInTheRealWindow) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.set("HOME", (dir.path() / "home").string());
  env.set("APPDATA", (dir.path() / "roaming").string());
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  std::filesystem::create_directories(dir.path() / "home");
  // This lies under the folder APPDATA names above; the two must change together or the page finds
  // no history.
  const auto history = dir.path() / "roaming" / "com.quillmor.launcher" / "downloads";
  std::filesystem::create_directories(history);
  // The single entry, of kind install with version 1.14.7, is what the downloads page later shows
  // as "Installation 1.14.7". Its id is 1, so next stands at 2.
  test::write_file(
      history / "history.json",
      R"({"version":1,"next":2,"entries":[{"id":1,"gameId":"gravewind","kind":"install","bytes":81234,)"
      R"("completedAt":1700000000,"version":"1.14.7","filesChanged":3}]})");

  GtkHostedApp::run(
      [](fw::Builder& b) {
        main::configure_builder(b, std::make_shared<fw::Dispatcher>(test::signed_in_table()));
      },
      [&](GtkHostedApp& host) {
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
        ASSERT_TRUE(host.wait_for_page());
        // Matches by contained text, so a label may carry more than the name. If no item matches,
        // click() on undefined throws and the script never returns true.
        const auto open = [&](const std::string& name) {
          return host.eval("[...document.querySelectorAll('.nav-item')].find(b => b.textContent.includes('" +
                           name + "')).click(); return true;");
        };
        ASSERT_TRUE(host.until("document.querySelector('.shell')"));

        // The set-up view: the suggested folder under the home folder, with its space line.
        ASSERT_TRUE(open("Library"));
        // The space line is awaited, not just the panel, so that the set-up view is filled before
        // it is read.
        ASSERT_TRUE(
            host.until("document.querySelector('.install-panel[data-view=\"setup\"] .install-space')"));
        auto setup = host.eval(
            "const p = document.querySelector('.install-panel');"
            "return {title: p.querySelector('.section-title').textContent,"
            " folder: p.querySelector('.install-folder').textContent,"
            " install: [...p.querySelectorAll('button')].find(b => b.textContent === 'Install "
            "game')?.disabled};");
        ASSERT_TRUE(setup) << setup.error();
        EXPECT_EQ((*setup)["title"], "Install Gravewind");
        EXPECT_EQ((*setup)["folder"], (dir.path() / "home" / "Games" / "Gravewind").string());
        // The script reads the button with "?.", so a missing button yields no value rather than
        // false; this check therefore needs the button to be there and enabled.
        EXPECT_EQ((*setup)["install"], false);
        EXPECT_TRUE(host.picture(QLM_ARTEFACTS, "gtk-install-setup.png"));

        // The downloads page: the stored history entry, the graph and the idle footer.
        ASSERT_TRUE(open("Downloads"));
        ASSERT_TRUE(host.until("document.querySelector('.dl-completed .dl-done-row')"));
        // An element cannot come back as JSON, so "!!" reduces the graph to whether it exists.
        auto page = host.eval(
            "return {entry: document.querySelector('.dl-done-row').textContent,"
            " graph: !!document.querySelector('.speed-graph-net'),"
            " footer: document.querySelector('.dlm-footer').textContent};");
        ASSERT_TRUE(page) << page.error();
        // Searched for as a part, since the row's text holds more than the kind and version.
        EXPECT_NE((*page)["entry"].get<std::string>().find("Installation 1.14.7"), std::string::npos)
            << (*page)["entry"];
        EXPECT_EQ((*page)["graph"], true);
        EXPECT_NE((*page)["footer"].get<std::string>().find("No downloads running"), std::string::npos);
        EXPECT_TRUE(host.picture(QLM_ARTEFACTS, "gtk-downloads-page.png"));
      });
}

}  // namespace
}  // namespace qlm
