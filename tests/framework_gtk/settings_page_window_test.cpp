/*
 * Drives the settings page in a real GTK window and measures the finished layout with scripts run
 * inside the page. A command table with fixed answers is prepared first and handed to the hosted
 * app; the second callback then clicks through the page and reads rectangles and texts back as
 * JSON. The steps share one page, so the section and size left by one step are where the next
 * begins. Each measurement therefore comes after a wait for the element and, for layout, a short
 * pause.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework_gtk/gtk_hosted_app.hpp"
#include "framework_gtk/signed_in_table.hpp"
#include "main/run.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
using test::GtkHostedApp;

// The settings page in the real window at its default size, at every interface size, with a logs
// path far longer than a card: the path is cut, no card runs past the window's edge, the version
// card stands right under a short section, About names the version once, and the texts name the
// system the launcher runs on.
TEST(GtkSettingsPage, TheSettingsPageKeepsItsCardsInsideTheWindowAtEverySize) {
  // Declared before env and so destroyed after it: the variables set below name paths inside this
  // folder.
  test::TempFolder dir;
  test::EnvGuard env;
  env.set("HOME", (dir.path() / "home").string());
  env.set("APPDATA", (dir.path() / "roaming").string());
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  std::string root = "/home/player/";
  // Twelve rounds of 26 characters, with the 13 before and 35 after, make a path of 360 characters
  // without a space to break at.
  for (int i = 0; i < 12; ++i) root += "a-rather-long-folder-name/";
  root += "com.quillmor.launcher/logs/Sessions";
  auto table = test::signed_in_table();
  const std::map<std::string_view, Json> answers{
      {"native_get_log_paths", Json{{"sessionsRoot", root}, {"latestSessionDir", nullptr}}}};
  // Runs on top of the answers signed_in_table() already put in: commands not named here keep what
  // that table gave them.
  for (auto& d : table) {
    const auto found = answers.find(d.name);
    if (found == answers.end()) continue;
    // The replacement body reads nothing from its call, so the declaration asks for no parameters.
    d.params.clear();
    d.kind = fw::CommandKind::sync;
    // The lambda holds its own copy of the value, so it does not depend on the answers map.
    d.body = [value = found->second](fw::Call&) -> fw::CommandResult { return value; };
  }
  GtkHostedApp::run(
      [&](fw::Builder& b) { main::configure_builder(b, std::make_shared<fw::Dispatcher>(table)); },
      [&](GtkHostedApp& host) {
        // A failed ASSERT returns from this callback, so no later step runs against a window that
        // is not there.
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
        ASSERT_TRUE(host.wait_for_page());
        // The added "return true" gives steps that yield nothing a value to hand back. A failure
        // is reported with its script, and the test goes on.
        const auto run = [&](const std::string& steps) {
          auto r = host.eval(steps + "; return true;");
          EXPECT_TRUE(r) << r.error() << " in: " << steps;
        };
        // The name is compared with the button's whole text and pasted between single quotes, so
        // it must not contain one.
        const auto section = [&](const std::string& name) {
          run("[...document.querySelectorAll('.settings-nav-item')].find(b => b.textContent === '" + name +
              "').click()");
        };
        ASSERT_TRUE(host.until("document.querySelector('.shell')"));
        run("[...document.querySelectorAll('.nav-item')].find(b => "
            "b.textContent.includes('Settings')).click()");
        ASSERT_TRUE(host.until("document.querySelector('.settings-path')"));

        // The system's name where the launcher runs, not another's.
        auto texts = host.eval(
            "return [...document.querySelectorAll('.settings-body .section-desc')].map(p => p.textContent)"
            ".filter(t => t.includes('display language') || t.includes('reduce-motion'));");
        ASSERT_TRUE(texts) << texts.error();
        // Compares the whole list in document order, so a missing, additional or reordered
        // description fails as well as a wrong word.
        EXPECT_EQ(*texts,
                  Json::parse(R"(["The launcher's text. Automatic follows your Linux display language.",
          "Turns off drifting art, glows and page animations. The Linux reduce-motion setting is always respected."])"));

        for (const std::string size : {"Small", "Medium", "Large"}) {
          SCOPED_TRACE(size);
          // The size buttons are reached from General, and the round before ended on About.
          section("General");
          run("[...document.querySelector('.settings-body .segmented').querySelectorAll('button')].find(b "
              "=> "
              "b.textContent === '" +
              size + "').click()");
          ASSERT_TRUE(host.until("document.querySelector('.settings-path')"));
          // The path element may already be there before the new size is laid out, so the wait
          // above is not enough for measuring.
          std::this_thread::sleep_for(std::chrono::milliseconds(600));
          // The path counts as cut when its content is wider than its box. The edge checks allow
          // one pixel because rectangles have fractional positions: with a width of 1280, a right
          // edge of 1280.6 passes and 1281.5 fails. The widest edge and the width are returned for
          // the failure message.
          auto general = host.eval(
              "const width = document.documentElement.clientWidth;"
              "const body = document.querySelector('.settings-body').getBoundingClientRect().right;"
              "const path = document.querySelector('.settings-path');"
              "const cards = [...document.querySelectorAll('.settings-body > *')].map(c => "
              "c.getBoundingClientRect().right);"
              "const version = document.querySelector('.version-card').getBoundingClientRect().right;"
              "return {cut: path.scrollWidth > path.clientWidth, title: path.title,"
              " inside: cards.every(r => r <= body + 1 && r <= width + 1) && version <= width + 1,"
              " widest: Math.max(...cards, version), width};");
          ASSERT_TRUE(general) << general.error();
          EXPECT_EQ((*general)["cut"], true) << *general;
          // Although the visible text is cut, the title must still hold the full path.
          EXPECT_EQ((*general)["title"], root);
          EXPECT_EQ((*general)["inside"], true) << *general;
          EXPECT_TRUE(host.picture(QLM_ARTEFACTS, "gtk-settings-long-path-" + size + ".png"));

          for (const std::string name : {"Account", "Notifications", "Privacy"}) {
            section(name);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Distance from the bottom of the section to the top of the version card. A section
            // ending at 400 with the card at 416 gives 16 and passes; a negative gap means they
            // overlap, and 18 means the card has drifted away.
            auto gap = host.eval(
                "return document.querySelector('.version-card').getBoundingClientRect().top - "
                "document.querySelector('.settings-body').getBoundingClientRect().bottom;");
            ASSERT_TRUE(gap) << gap.error();
            EXPECT_GE(gap->get<double>(), 0.0) << name;
            EXPECT_LE(gap->get<double>(), 17.0) << name;
          }
          // The loop ended on Privacy, which is the section in this picture.
          EXPECT_TRUE(host.picture(QLM_ARTEFACTS, "gtk-settings-privacy-" + size + ".png"));

          section("About");
          // Until the version line exists, the optional chaining yields undefined, which the
          // pattern does not match, so the wait goes on instead of throwing.
          ASSERT_TRUE(host.until(
              "document.querySelector('.about-panel') && "
              "/^Version \\d/.test(document.querySelector('.version-card .version-line')?.textContent)"));
          // Counts elements without children, because an ancestor's textContent repeats the text
          // of what it contains and would count the same line again.
          auto versions = host.eval(
              "return [...document.querySelectorAll('.settings-layout *')].filter(e => e.children.length === "
              "0 "
              "&& /^Version \\d/.test(e.textContent)).length;");
          ASSERT_TRUE(versions) << versions.error();
          EXPECT_EQ(*versions, 1);
          EXPECT_TRUE(host.picture(QLM_ARTEFACTS, "gtk-settings-about-" + size + ".png"));
        }
        // The loop ends at Large on About, so go back to General and choose Small again.
        section("General");
        run("[...document.querySelector('.settings-body .segmented').querySelectorAll('button')].find(b => "
            "b.textContent === 'Small').click()");
      });
}

}  // namespace
}  // namespace qlm
