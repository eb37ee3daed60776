#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/command_table.hpp"
#include "framework_gtk/fake_network_process.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "main/run.hpp"
#include "support/game_name_lock.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using test::GtkHostedApp;

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Small page helpers every step of the road uses: elements by their text or accessible name, and
// typing into a field as a person does.
constexpr const char* kPageHelpers =
    "const q = (s, root = document) => root.querySelector(s);"
    "const byText = (s, text, root = document) => [...root.querySelectorAll(s)].find(e => "
    "e.textContent.trim() === text);"
    "const named = (name, root = document) => [...root.querySelectorAll('[aria-label]')].find(e => "
    "e.getAttribute('aria-label') === name);"
    "const fieldOf = (label) => { const l = [...document.querySelectorAll('label')].find(x => "
    "x.textContent.trim() === label);"
    "  return l && (l.htmlFor ? document.getElementById(l.htmlFor) : l.querySelector('input')); };"
    "const fill = (input, v) => { Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "
    "'value').set.call(input, v);"
    "  input.dispatchEvent(new Event('input', {bubbles: true})); };";

// The player's whole road in the real window, through the screens alone, with every service a
// fake of the fake network process: sign in, the store page, Play on the game's store page (which
// adds the game and leads to the install panel), the install with a pause and a resume, the
// overlay applied by itself, a graphics setting saved, Play asking for the in-game name and the
// stand-in game running and ending, credits bought with PIX (paid a few seconds after the charge
// shows), a conversion confirmed in the confirmation window with the balance and history after
// it, a friend request that the other player accepts, and sign-out. A
// picture of every step, each checked to show its screen.
QLM_OWN_PROCESS_TEST(GtkPlayerRoad, ANewPlayersWholeRoadThroughTheScreensInTheRealWindow) {
  test::TempFolder dir;
  test::EnvGuard env;
  const auto home = dir.path() / "home";
  std::filesystem::create_directories(home);
  env.set("HOME", home.string());
  env.set("APPDATA", (dir.path() / "roaming").string());
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  test::FakeNetworkProcess net(QLM_FAKE_NETWORK);
  ASSERT_TRUE(net.ready().is_object()) << "the fake network did not start";
  env.set("QLM_ACCOUNT_URL", net.service("account"));
  env.set("QLM_PAY_URL", net.service("pay"));
  env.set("QLM_MODULE_URL", net.service("modules"));
  env.set("QLM_CA_BUNDLE", net.ca_bundle());
  ASSERT_TRUE(net.control(
      "/account/players",
      {{"email", "gtk.road@example.test"}, {"password", "road-pass-123"}, {"accountId", "acc-gtk-road"}}));
  // As in the demo: a PIX charge is paid a few seconds after it was made, and Rook accepts a
  // friend request.
  ASSERT_TRUE(net.control("/pay/keep-book", {{"settleAfterMs", 4000}}));
  ASSERT_TRUE(
      net.control("/modules/player",
                  {{"id", "p-rook"}, {"name", "Rook"}, {"state", "online"}, {"acceptsAfterMs", 2000}}));
  const auto game = home / "Games" / "Gravewind";

  GtkHostedApp::run(
      [&](fw::Builder& b) {
        main::configure_builder(b, std::make_shared<fw::Dispatcher>(commands::command_table()));
      },
      [&](GtkHostedApp& host) {
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
        ASSERT_TRUE(host.wait_for_page());
        const auto until = [&](const std::string& condition, int seconds = 30,
                               const std::string& label = "main") {
          return GtkHostedApp::eventually(
              [&] {
                auto r = host.eval(std::string(kPageHelpers) + "return !!(" + condition + ");", label);
                return r && *r == true;
              },
              seconds);
        };
        const auto run = [&](const std::string& steps, const std::string& label = "main") {
          auto r = host.eval(std::string(kPageHelpers) + steps + "; return true;", label);
          EXPECT_TRUE(r) << r.error() << " in: " << steps;
        };
        const auto text_of = [&](const std::string& expression,
                                 const std::string& label = "main") -> std::string {
          auto r = host.eval(std::string(kPageHelpers) + "return String(" + expression + ");", label);
          return r && r->is_string() ? r->get<std::string>() : std::string();
        };
        int step = 0;
        const auto picture = [&](const std::string& name, const std::string& label = "main") {
          // WebKit repaints some frames late after a screen changes.
          std::this_thread::sleep_for(std::chrono::milliseconds(1200));
          char number[8];
          std::snprintf(number, sizeof number, "%02d", ++step);
          EXPECT_TRUE(host.save_page_picture(std::filesystem::path(QLM_ARTEFACTS) /
                                                 ("gtk-road-" + std::string(number) + "-" + name + ".png"),
                                             label))
              << name;
        };

        // Sign in through the form; the store page opens first.
        ASSERT_TRUE(until("q('.auth-card form')"));
        run("fill(fieldOf('Email'), 'gtk.road@example.test'); fill(fieldOf('Password'), 'road-pass-123');"
            "byText('button', 'Sign in').click()");
        ASSERT_TRUE(until("q('.shell [data-page=\"store\"]') && named('Featured: Gravewind')"));
        ASSERT_TRUE(until("q('.store-hero-art').complete && q('.store-hero-art').naturalWidth > 0"));
        picture("store");

        // The game's store page; its Play adds the game and leads to the install panel.
        run("byText('button', 'Game details').click()");
        ASSERT_TRUE(until("byText('.store-library button', 'Add to library')"));
        picture("store-game");
        ASSERT_TRUE(until("!q('.store-game .play-control.play-hero .play-button').disabled"));
        run("q('.store-game .play-control.play-hero .play-button').click()");
        ASSERT_TRUE(until("q('[data-page=\"library\"] .install-panel[data-view=\"setup\"] .install-space')"));
        EXPECT_EQ(text_of("q('.install-panel .section-title').textContent"), "Install Gravewind");
        EXPECT_EQ(text_of("document.activeElement.className"), "install-host");
        EXPECT_EQ(text_of("!!q('[role=dialog]')"), "false");
        picture("library-install");

        // From the install on, the launcher asks whether the game runs (the overlay waits for it
        // to close, Play refuses while it runs) and then runs it: no other test's game may run meanwhile.
        test::GameNameLock game_name_lock;
        // The install, with a pause and a resume; the overlay's release waits at its end.
        auto release = net.control("/modules/overlay-release",
                                   {{"sequence", 1}, {"tag", "gtk-road"}, {"standInStarter", true}});
        ASSERT_TRUE(release && release->contains("files"));
        const auto list =
            nlohmann::json::parse(read_text(std::filesystem::path(QLM_TEST_BUILD_FOLDER) / "files.json"));
        std::string pak;
        for (const auto& f : list["arquivos"])
          if (f["path"] == "Morrow/Content/Paks/Morrow_0-WindowsClient.pak") pak = f["sha256"];
        ASSERT_TRUE(
            net.control("/modules/base-fault", {{"sha256", pak}, {"afterBytes", 1000}, {"stallMs", 20000}}));
        run("byText('.install-panel button', 'Install game').click()");
        ASSERT_TRUE(
            until("q('.install-panel[data-view=\"active\"]') && byText('.install-panel button', 'Pause')"));
        picture("install-running");
        // The server stops sending: the panel says so.
        ASSERT_TRUE(until("q('.install-progress[data-stalled] .install-progress-stalled')", 15));
        picture("install-stalled");
        run("byText('.install-panel button', 'Pause').click()");
        ASSERT_TRUE(until(
            "q('.install-panel[data-view=\"continue\"]') && byText('.install-panel button', 'Continue')",
            30));
        // The card below the panel says that the install is paused, and offers no Play.
        ASSERT_TRUE(
            until("q('.game-card[data-game=\"gravewind\"] .kbadge[data-state=\"installPaused\"]') && "
                  "named('Play Gravewind', q('.game-card')).disabled"));
        picture("install-paused");
        run("byText('.install-panel button', 'Continue').click()");
        ASSERT_TRUE(until("!q('.install-panel') && q('.game-card[data-game=\"gravewind\"]')", 90));
        EXPECT_TRUE(
            std::filesystem::exists(game / "Morrow" / "Binaries" / "Win64" / "Gravewind-Win64-Shipping.exe"));
        picture("installed");

        // The overlay release is fetched, verified and applied by itself.
        ASSERT_TRUE(GtkHostedApp::eventually(
            [&] {
              for (const auto& f : (*release)["files"])
                if (!std::filesystem::exists(game / f["path"].get<std::string>())) return false;
              return true;
            },
            180));
        ASSERT_TRUE(until(
            "named('Play Gravewind', q('.game-card')) && !named('Play Gravewind', q('.game-card')).disabled",
            30));
        picture("overlay-applied");

        // A graphics setting saved in the game's settings dialog.
        run("named('Open the Gravewind page').click()");
        ASSERT_TRUE(until("named('Open Gravewind settings')"));
        run("named('Open Gravewind settings').click()");
        ASSERT_TRUE(until("q('.graphics-card .graphics-group')"));
        run("q('.graphics-card [role=switch]').click()");
        ASSERT_TRUE(until("!q('.graphics-footer .btn-primary').disabled"));
        run("q('.graphics-footer .btn-primary').click()");
        ASSERT_TRUE(until("q('.graphics-card .banner.success')"));
        EXPECT_NE(read_text(dir.path() / "local" / "Morrow" / "Saved" / "Config" / "WindowsClient" /
                            "GameUserSettings.ini")
                      .find("bUseVSync="),
                  std::string::npos);
        picture("graphics-saved");
        run("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))");
        ASSERT_TRUE(until("!q('[role=dialog]')", 10));

        // Play asks for the in-game name, then the game runs and ends.
        const std::string hero = "q('.game-page .play-control.play-hero .play-button')";
        ASSERT_TRUE(until(hero + " && !" + hero + ".disabled"));
        run(hero + ".click()");
        ASSERT_TRUE(until("named('Name in Gravewind') || byText('.modal-title', 'Name in Gravewind')"));
        picture("name-dialog");
        run("byText('[role=dialog] button', 'Confirm name').click()");
        ASSERT_TRUE(until("byText('[role=dialog] button', 'Done')"));
        run("byText('[role=dialog] button', 'Done').click()");
        ASSERT_TRUE(until(hero + ".textContent === 'Running'", 120));
        picture("game-running");
        ASSERT_TRUE(until(hero + ".textContent === 'Play'", 60));
        picture("game-ended");

        // Credits bought with PIX; the charge is paid a few seconds after it is shown.
        ASSERT_TRUE(until("q('[data-testid=\"wallet-pill\"][data-state=\"ready\"]')"));
        run("q('[data-testid=\"wallet-pill\"]').click()");
        ASSERT_TRUE(until("q('[data-testid=\"wallet-balance\"]')?.textContent === '120 QLM Credits'"));
        // The packages come with their own read, after the balance.
        ASSERT_TRUE(until("q('.wallet-package[data-package=\"d10\"]')"));
        run("q('.wallet-package[data-package=\"d10\"]').click()");
        ASSERT_TRUE(until("byText('button', 'Pay with Pix') && !byText('button', 'Pay with Pix').disabled"));
        run("byText('button', 'Pay with Pix').click()");
        ASSERT_TRUE(until("named('Pix QR code')"));
        picture("pix-charge");
        ASSERT_TRUE(until("q('.wallet-charge[data-state=\"paid\"]')", 40));
        ASSERT_TRUE(until("q('[data-testid=\"wallet-balance\"]')?.textContent === '130 QLM Credits'", 30));
        picture("pix-paid");

        // A conversion confirmed in the confirmation window; the balance and the history follow.
        run("[...document.querySelectorAll('.nav-item')].find(b => "
            "b.textContent.includes('Library')).click()");
        ASSERT_TRUE(until("named('Open the Gravewind page')"));
        run("named('Open the Gravewind page').click()");
        ASSERT_TRUE(
            until("q('.wallet-offer[data-offer=\"coins-100\"] button') && "
                  "!q('.wallet-offer[data-offer=\"coins-100\"] button').disabled"));
        run("q('[data-testid=\"convert-section\"]').scrollIntoView(); "
            "q('.wallet-offer[data-offer=\"coins-100\"] button').click()");
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window("confirm") != nullptr; }, 20));
        ASSERT_TRUE(host.wait_for_page("confirm"));
        ASSERT_TRUE(until("q('.confirm-accept[data-ready=\"true\"]')", 20, "confirm"));
        picture("spend-confirm", "confirm");
        // The dwell starts again whenever the window's focus changes (the picture may move it):
        // press once the button is ready, after this answer returns, since the press ends the page.
        for (int press = 0; press < 3 && host.window("confirm"); ++press) {
          ASSERT_TRUE(until("q('.confirm-accept[data-ready=\"true\"]')", 20, "confirm"));
          run("const b = q('.confirm-accept'); setTimeout(() => { b.focus(); b.click(); }, 50)", "confirm");
          GtkHostedApp::eventually([&] { return host.window("confirm") == nullptr; }, 8);
        }
        ASSERT_EQ(host.window("confirm"), nullptr);
        ASSERT_TRUE(
            until("byText('[data-testid=\"convert-section\"] .banner', 'Done: 100 Platinum delivered to your "
                  "game account.')",
                  30));
        ASSERT_TRUE(until("q('.wallet-convert-balance').textContent.includes('120 QLM Credits')"));
        run("q('[data-testid=\"convert-section\"]').scrollIntoView()");
        picture("converted");
        run("q('[data-testid=\"wallet-pill\"]').click()");
        ASSERT_TRUE(
            until("q('[data-testid=\"wallet-balance\"]')?.textContent === '120 QLM Credits' && "
                  "q('.wallet-history .wallet-row')"));
        const auto row = text_of("q('.wallet-history .wallet-row').textContent");
        EXPECT_NE(row.find("Conversion · Gravewind"), std::string::npos) << row;
        EXPECT_NE(row.find("Balance: 120 credits"), std::string::npos) << row;
        run("q('.wallet-history').scrollIntoView()");
        picture("wallet-history");

        // A friend request from the friends page.
        run("[...document.querySelectorAll('.nav-item')].find(b => "
            "b.textContent.includes('Friends')).click()");
        ASSERT_TRUE(until("q('.social-panel .add-friend input')"));
        run("fill(q('.social-panel .add-friend input'), 'Rook')");
        ASSERT_TRUE(until("!q('.social-panel .add-friend button').disabled"));
        run("q('.social-panel .add-friend button').click()");
        ASSERT_TRUE(until("q('.social-panel').textContent.includes('Friend request sent to Rook')"));
        // The request shows as pending until Rook answers.
        ASSERT_TRUE(until("q('.friend-row[data-pending=\"true\"][data-player=\"p-rook\"]')"));
        picture("friend-requested");
        // Rook accepts two seconds later: the friend appears within seconds, with no Refresh.
        ASSERT_TRUE(
            until("q('.friend-row[data-player=\"p-rook\"]:not([data-pending])') && "
                  "!q('.friend-row[data-pending]')",
                  20));
        picture("friends");

        // Sign out from the account page.
        run("q('[data-testid=\"profile-button\"]').click()");
        ASSERT_TRUE(until("q('[data-page=\"account\"]') && byText('button', 'Sign out')"));
        run("byText('button', 'Sign out').click()");
        ASSERT_TRUE(until("q('.auth-card form')"));
        picture("signed-out");
      });
}

}  // namespace
}  // namespace qlm
