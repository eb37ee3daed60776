/*
 * Drives the launcher's real window from the library to a game's page and checks what that page
 * draws from a fake module service. The environment and the fake's documents are set first, then
 * two commands of the table are replaced by fixed answers, and only then does the hosted app start
 * with that table. Inside the run, scripts evaluated in the page do the clicking and reading, with
 * a wait before each step for the element it needs. The run ends with a picture of the page in the
 * artefacts folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/command_table.hpp"
#include "fakes/module_service.hpp"
#include "fakes/test_certificates.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "main/run.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
using test::GtkHostedApp;

// Answers a command with a fixed value in place of its own body.
void answer(std::vector<fw::CommandDecl>& table, std::string_view name, Json value) {
  // A name the table does not hold leaves it unchanged, without an error.
  for (auto& d : table) {
    if (d.name != name) continue;
    d.params.clear();
    d.kind = fw::CommandKind::sync;
    // The body keeps its own copy of the value, because it is called long after this function's
    // argument is gone.
    d.body = [value](fw::Call&) -> fw::CommandResult { return value; };
  }
}

// The game page in the real window: a signed-in player whose library holds the game, the
// module service fake serving news, patch notes, the version and a maintenance record; the page
// draws them through the real core's module reads.
QLM_OWN_PROCESS_TEST(GtkGamePageWindow, TheGamePageShowsTheModulesContentInTheRealWindow) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.unset("APPDATA");
  env.unset("LOCALAPPDATA");
  env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
  env.set("XDG_DATA_HOME", (dir.path() / "data").string());
  fakes::ModuleServiceFake modules;
  modules.set_document("/news", {fakes::ModuleServiceFake::news_document(), std::nullopt, std::nullopt});
  // The id p2 and version 1.4.2 are repeated in the /game-version document below. Change them
  // together: the test later expects a good chip among the patch notes and the text "Version
  // 1.4.2".
  modules.set_document("/patch-notes", {Json::parse(R"({"locale":"en","items":[{"id":"p2","version":"1.4.2",
      "title":"Embers rekindled","body":"- Hunts end *faster*","publishedAt":"2026-03-02T10:00:00Z"}]})"),
                                        std::nullopt, std::nullopt});
  modules.set_document("/game-version", {Json::parse(R"({"version":"1.4.2","patchNoteId":"p2"})"),
                                         std::nullopt, std::nullopt});
  modules.set_document("/maintenance", {fakes::ModuleServiceFake::maintenance_document("draining", true),
                                        std::nullopt, std::nullopt});
  // The origin comes from the fake itself, so the fake is built first; declared outside the run,
  // it also outlives the hosted app.
  env.set("QLM_MODULE_URL", modules.module_origin());
  env.set("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string());

  auto table = commands::command_table();
  answer(table, "qlmid_restore",
         Json::parse(R"({"account":{"accountId":"acc-1","displayName":"wren"},"restrictions":[]})"));
  answer(table, "library_list",
         Json::parse(R"([{"gameId":"gravewind","addedAt":"2026-03-01T10:00:00Z","status":"unlinked"}])"));
  GtkHostedApp::run(
      [&](fw::Builder& b) { main::configure_builder(b, std::make_shared<fw::Dispatcher>(table)); },
      [&](GtkHostedApp& host) {
        // A failed ASSERT returns from this lambda only, which skips the remaining steps.
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
        ASSERT_TRUE(host.wait_for_page());
        const auto until = [&](const std::string& condition) {
          return GtkHostedApp::eventually(
              [&] {
                // The double negation turns a found element or null into a plain boolean. A
                // missing result counts as "not yet", so the polling goes on.
                auto r = host.eval("return !!(" + condition + ");");
                return r && *r == true;
              },
              20);
        };
        ASSERT_TRUE(until("document.querySelector('.shell')"));
        // The button is found by its visible text, so this step depends on the label containing
        // "Library".
        ASSERT_TRUE(
            host.eval("[...document.querySelectorAll('.nav-item')].find(b => "
                      "b.textContent.includes('Library')).click();"
                      "return true;"));
        ASSERT_TRUE(until("document.querySelector('[aria-label=\"Open the Gravewind page\"]')"));
        ASSERT_TRUE(host.eval(
            "document.querySelector('[aria-label=\"Open the Gravewind page\"]').click(); return true;"));
        // News, notice and version are awaited one by one because the script below reads them
        // once, without polling; a missing element there would be null, and reading its
        // textContent would throw.
        ASSERT_TRUE(until("document.querySelector('[data-section=news] .news-item')"));
        ASSERT_TRUE(until("document.querySelector('[data-testid=maintenance-notice]')"));
        ASSERT_TRUE(
            until("document.querySelector('[data-testid=game-version]').textContent === 'Version 1.4.2'"));

        auto shown = host.eval(
            "const page = document.querySelector('.game-page');"
            "return {title: page.querySelector('.game-title').textContent,"
            " news: page.querySelector('[data-section=news] .news-item-title').textContent,"
            " banner: document.querySelector('[data-testid=maintenance-notice]').textContent,"
            " current: !!page.querySelector('[data-section=patch-notes] .chip.good'),"
            " titleFont: getComputedStyle(page.querySelector('.game-title')).fontFamily};");
        ASSERT_TRUE(shown) << shown.error();
        EXPECT_EQ((*shown)["title"], "Gravewind");
        EXPECT_EQ((*shown)["news"], "Season of Ash");
        EXPECT_EQ((*shown)["banner"],
                  "Gravewind is under maintenance. We will be back soon. Reason: Server upgrade");
        EXPECT_EQ((*shown)["current"], true);
        // The computed family can be a list with fallbacks, so the name is searched for and not
        // compared whole.
        EXPECT_NE((*shown)["titleFont"].get<std::string>().find("Cinzel"), std::string::npos);

        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        const auto shot = std::filesystem::path(QLM_ARTEFACTS) / "gtk-game-page.png";
        EXPECT_TRUE(host.save_page_picture(shot));
        EXPECT_GT(std::filesystem::file_size(shot), 10000u);
      });
}

}  // namespace
}  // namespace qlm
