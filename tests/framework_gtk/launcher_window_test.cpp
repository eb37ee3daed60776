/*
 * Starts the launcher with its own command table in a real window and checks the script bridge,
 * the theme, the page's network policy, the window's properties and its pixels in one pass.
 * Scripts run through eval, whose result is asserted before it is read, while GTK state is read
 * through on_main. A loopback HTTP server on its own thread outlives the application's run and
 * counts the requests that reach it, so the policy is judged from both sides.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>

#include "commands/command_table.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "main/run.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
using test::GtkHostedApp;

void launcher_builder(fw::Builder& b) {
  main::configure_builder(b, std::make_shared<fw::Dispatcher>(commands::command_table()));
}

// Saves the window's on-screen pixels as a PNG artefact; answers whether they show anything
// but one flat colour.
bool screenshot(GtkWindow* window, const std::filesystem::path& file) {
  // A widget has no GdkWindow until it is realized, so a call made too early answers false.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return false;
  GdkPixbuf* shot =
      gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
  if (!shot) return false;
  std::filesystem::create_directories(file.parent_path());
  gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr);
  // px points into the pixbuf's own memory, so the reference may be dropped only after the last
  // comparison.
  const guchar* px = gdk_pixbuf_get_pixels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  bool varied = false;
  // Every fourth pixel in both directions is compared with the top left one, and the first
  // difference ends both loops. A picture of 1120 by 700 pixels needs at most 280 by 175 samples;
  // a detail that falls between them goes unseen.
  for (int y = 0; y < gdk_pixbuf_get_height(shot) && !varied; y += 4) {
    for (int x = 0; x < gdk_pixbuf_get_width(shot) && !varied; x += 4) {
      // Rows can be padded, so the row offset uses the stride and not width times channels. Only
      // the three colour bytes count; an alpha byte is ignored.
      const guchar* p = px + y * stride + x * channels;
      varied = p[0] != px[0] || p[1] != px[1] || p[2] != px[2];
    }
  }
  g_object_unref(shot);
  return varied;
}

QLM_OWN_PROCESS_TEST(GtkLauncherWindow, ServesThePageAndTheCommandChannelInARealWindow) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.unset("APPDATA");
  env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
  env.unset("LOCALAPPDATA");
  env.set("XDG_DATA_HOME", (dir.path() / "data").string());

  // A loopback service the page's policy must keep it from reaching.
  httplib::Server outside;
  // Atomic because the server's threads count while the test reads.
  std::atomic<int> outside_hits{0};
  // The answer allows any origin, so a failed fetch cannot be put down to a missing cross-origin
  // header; that leaves the page's own policy as what is tested.
  outside.Get("/.*", [&](const httplib::Request&, httplib::Response& res) {
    ++outside_hits;
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_content("reached", "text/plain");
  });
  // Binding before the thread starts makes the port known and the socket ready before the page
  // tries it.
  const int port = outside.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { outside.listen_after_bind(); });

  GtkHostedApp::run(launcher_builder, [&](GtkHostedApp& host) {
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
    ASSERT_TRUE(host.wait_for_page());

    auto shape = host.eval(
        "const b = window.__QLM_BRIDGE__;"
        "return {label: b.label, system: b.system, keys: Object.keys(b).sort(), frozen: Object.isFrozen(b),"
        " origin: location.origin, href: location.href};");
    ASSERT_TRUE(shape) << shape.error();
    EXPECT_EQ((*shape)["label"], "main");
    // The script sorts the keys, so their order does not matter, but the list is exact: a function
    // added to the bridge must be added here too.
    EXPECT_EQ((*shape)["keys"], Json::parse(R"(["invoke","label","listen","system","unlisten"])"));
    // The system the core runs on, for the texts that name it.
    EXPECT_EQ((*shape)["system"], "linux");
    EXPECT_EQ((*shape)["frozen"], true);
    EXPECT_EQ((*shape)["href"], "qlm://localhost/index.html");

    auto version = host.eval("return await window.__QLM_BRIDGE__.invoke('plugin:app|version');");
    ASSERT_TRUE(version) << version.error();
    EXPECT_EQ(*version, "0.0.68");

    // The rejection is caught and returned as a value, and a call that goes through returns
    // 'resolved', so the comparison below tells the two apart.
    auto refused = host.eval(
        "try { await window.__QLM_BRIDGE__.invoke('confirm_answer', {accept: true}); return 'resolved'; }"
        " catch (e) { return e; }");
    ASSERT_TRUE(refused) << refused.error();
    EXPECT_EQ(*refused, "Command confirm_answer not allowed by ACL");

    // The theme applies in the real window as in the headless browser: its colours on the page
    // and the first screen, both bundled fonts loaded, and no policy refusal while the page's
    // stylesheets and fonts load again.
    auto theme = host.eval(
        "const refused = [];"
        "document.addEventListener('securitypolicyviolation', (e) => refused.push(e.violatedDirective + ' ' "
        "+ e.blockedURI));"
        "await Promise.all([...document.querySelectorAll('link[rel=stylesheet]')].map((l) => new "
        "Promise((ok) => {"
        "  const again = l.cloneNode(); again.onload = () => ok(true); again.onerror = () => ok(false);"
        "  document.head.appendChild(again); })));"
        "await Promise.all([document.fonts.load('16px \"Inter Variable\"'), document.fonts.load('16px "
        "\"Cinzel Variable\"')]);"
        "await document.fonts.ready;"
        "const screen = document.querySelector('#root > *');"
        "return {bg: getComputedStyle(document.documentElement).getPropertyValue('--qlm-color-bg').trim(),"
        " bodyBg: getComputedStyle(document.body).backgroundColor, bodyFont: "
        "getComputedStyle(document.body).fontFamily,"
        " screenBg: screen ? getComputedStyle(screen).backgroundColor : null,"
        " inter: document.fonts.check('16px \"Inter Variable\"'), cinzel: document.fonts.check('16px "
        "\"Cinzel Variable\"'),"
        " loaded: [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family), refused};");
    // The script adds its violation listener before it loads the stylesheets again, so it sees the
    // refusals of that second load. Each link resolves on error as well as on load, so a
    // stylesheet that fails cannot leave the script waiting.
    ASSERT_TRUE(theme) << theme.error();
    EXPECT_EQ((*theme)["bg"], "#030c15") << *theme;
    // The same colour as the variable above, in the form computed styles use: 03, 0c and 15 in
    // hexadecimal are 3, 12 and 21.
    EXPECT_EQ((*theme)["bodyBg"], "rgb(3, 12, 21)") << *theme;
    EXPECT_NE((*theme)["bodyFont"].get<std::string>().find("Inter Variable"), std::string::npos) << *theme;
    // The script gives null when the root element has no child, so a string means that a first
    // screen was rendered.
    EXPECT_TRUE((*theme)["screenBg"].is_string()) << *theme;
    EXPECT_EQ((*theme)["inter"], true) << *theme;
    EXPECT_EQ((*theme)["cinzel"], true) << *theme;
    // check() can also answer true for a family the page has no face for, so the list of loaded
    // faces is the stronger proof. It is searched as text, which also copes with quoted family
    // names.
    const auto loaded = (*theme)["loaded"].dump();
    EXPECT_NE(loaded.find("Inter"), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("Cinzel"), std::string::npos) << loaded;
    EXPECT_EQ((*theme)["refused"], Json::array()) << *theme;

    auto blocked = host.eval("try { await fetch('http://127.0.0.1:" + std::to_string(port) +
                             "/x'); return 'fetched'; } catch (e) { return 'blocked'; }");
    ASSERT_TRUE(blocked) << blocked.error();
    EXPECT_EQ(*blocked, "blocked");
    // A fetch can fail for other reasons after the server was reached; the zero count shows that
    // no request arrived at all.
    EXPECT_EQ(outside_hits.load(), 0);

    // GTK and WebKit objects belong to the main loop's thread, so the getters run there and not on
    // the test's own.
    host.on_main([&] {
      auto w = host.window();
      int width = 0, height = 0;
      gtk_window_get_size(w->gtk_window(), &width, &height);
      EXPECT_EQ(width, 1120);
      EXPECT_EQ(height, 700);
      EXPECT_FALSE(gtk_window_get_decorated(w->gtk_window()));
      EXPECT_TRUE(gtk_window_get_resizable(w->gtk_window()));
      EXPECT_STREQ(gtk_window_get_title(w->gtk_window()), "QUILLMOR");
      EXPECT_NE(gtk_window_get_icon(w->gtk_window()), nullptr);
      EXPECT_FALSE(webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(w->web_view())));
    });
    // Give the page a moment to paint before the picture is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto shot = std::filesystem::path(QLM_ARTEFACTS) / "gtk-main-window.png";
    EXPECT_TRUE(host.on_main([&] { return screenshot(host.window()->gtk_window(), shot); }));
    // The pixel check says nothing about the written PNG, so its size is checked separately.
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
  });
  // stop() makes the blocking listen call return. Joining first would wait forever, and the thread
  // must be joined before its object is destroyed.
  outside.stop();
  serving.join();
}

}  // namespace
}  // namespace qlm
