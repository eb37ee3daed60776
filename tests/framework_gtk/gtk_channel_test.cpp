/*
 * Runs a real GTK application and checks what crosses between its page and the native side:
 * command replies and errors, events, window requests and attempts to leave the page. The tests
 * pass echo_table to GtkHostedApp::run and work on the driver thread, first waiting for the main
 * window and then for its page before any script is evaluated. Direct GTK and WebKit calls go
 * through on_main, because they belong to the thread that runs the loop. A failed ASSERT leaves
 * just the driver function, after which run still ends the application.
 */
#include <gtest/gtest.h>

#include "framework_gtk/gtk_hosted_app.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
using test::GtkHostedApp;

// Answers with the locale and the label of the calling window joined by a bar, so 'de' sent from
// main gives "de|main". The one special value, "ordered", selects an object reply instead, which
// lets a test look at key order.
std::vector<fw::CommandDecl> echo_table() {
  return {{"set_ui_locale",
           fw::CommandKind::sync,
           {fw::text("locale")},
           [](fw::Call& c) -> fw::CommandResult {
             // An object reply reaches the page in the order it was built.
             if (c.text("locale") == "ordered") return Json{{"type", "b"}, {"code", 1}, {"active", true}};
             return Json(c.text("locale") + "|" + c.window_label());
           },
           nullptr}};
}

class GtkChannel : public ::testing::Test {
 protected:
  // Runs before the test body, so the folders are redirected by the time the application is built,
  // and values from the machine that runs the tests play no part.
  void SetUp() override {
    env_.unset("APPDATA");
    env_.set("XDG_CONFIG_HOME", (dir_.path() / "config").string());
    env_.unset("LOCALAPPDATA");
    env_.set("XDG_DATA_HOME", (dir_.path() / "data").string());
  }
  // Members are destroyed in reverse order, so env_ goes before the folder its variables point
  // into.
  test::TempFolder dir_;
  test::EnvGuard env_;
};

TEST_F(GtkChannel, CommandsRoundTripAndBadCallsGetClearErrors) {
  GtkHostedApp::run(GtkHostedApp::with_table(echo_table()), [&](GtkHostedApp& host) {
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
    ASSERT_TRUE(host.wait_for_page());
    struct Case {
      std::string script;
      Json expected;
    };
    // The cases use two routes. invoke rejects with the error text, which the script catches and
    // returns. The direct fetch sends bodies that fail at different stages: '[1]' parses but is no
    // object, '{' does not parse at all, and both give status 400. The ordered reply is read as
    // raw text so that key order is part of the comparison. The last two differ in the refusal:
    // window_minimize passes the access list but has no entry in echo_table, while no_such_command
    // is stopped by the list itself.
    const std::vector<Case> cases = {
        // The label comes from the web view the call came from.
        {"return await window.__QLM_BRIDGE__.invoke('set_ui_locale', {locale: 'de'});", "de|main"},
        {"try { await window.__QLM_BRIDGE__.invoke('set_ui_locale', {}); } catch (e) { return e; }",
         "invalid args `locale` for command `set_ui_locale`: command set_ui_locale missing required key "
         "locale"},
        {"const r = await fetch('ipc://localhost/set_ui_locale', {method: 'POST', body: '[1]'});"
         "return [r.status, await r.json()];",
         Json::array({400, "invalid args: the arguments of command set_ui_locale must be a JSON object"})},
        {"const r = await fetch('ipc://localhost/set_ui_locale', {method: 'POST', body: '{'});"
         "return [r.status, await r.json()];",
         Json::array({400, "invalid args: the request body is not valid JSON"})},
        {"const r = await fetch('ipc://localhost/set_ui_locale', {method: 'POST', body: "
         "'{\"locale\":\"ordered\"}'});"
         "return await r.text();",
         R"({"type":"b","code":1,"active":true})"},
        {"try { await window.__QLM_BRIDGE__.invoke('window_minimize'); } catch (e) { return e; }",
         "Command window_minimize not found"},
        {"try { await window.__QLM_BRIDGE__.invoke('no_such_command'); } catch (e) { return e; }",
         "Command no_such_command not allowed by ACL"},
    };
    for (const auto& c : cases) {
      // eval reports an error only when the script itself fails; a refused command comes back as
      // an ordinary value because the script caught it.
      auto got = host.eval(c.script);
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, c.expected) << c.script;
    }
  });
}

TEST_F(GtkChannel, EventsReachTheListenersOfTheirWindowOnly) {
  GtkHostedApp::run(GtkHostedApp::with_table(echo_table()), [&](GtkHostedApp& host) {
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
    ASSERT_TRUE(host.wait_for_page());
    // Both listen calls are awaited, so the listeners exist before the first event below is sent.
    // The 'gone' listener is removed again straight away and must add nothing to window.got.
    auto listening = host.eval(
        "window.got = [];"
        "await window.__QLM_BRIDGE__.listen('first-run', (p) => window.got.push(p));"
        "const id = await window.__QLM_BRIDGE__.listen('gone', (p) => window.got.push('gone'));"
        "window.__QLM_BRIDGE__.unlisten(id); return true;");
    ASSERT_TRUE(listening) << listening.error();
    // Of the four events sent from here on, two may arrive: "card" is another window's label and
    // 'gone' has no listener left, which leaves the one addressed to main and the broadcast.
    host.app().emit_to("card", "first-run", Json("not for main"));
    host.app().emit_to("main", "gone", nullptr);
    // The text holds a closing script tag, both kinds of quote and U+2028, which would break a
    // payload placed unescaped in script source.
    host.app().emit_to("main", "first-run", Json{{"text", "</script>\"'\u2028"}, {"game", "gravewind"}});
    host.app().emit("first-run", Json(7));
    ASSERT_TRUE(GtkHostedApp::eventually([&] {
      auto n = host.eval("return window.got.length;");
      return n && *n == 2;
    }));
    // Read back as the page's own text: the payload's keys arrive in the order they were written.
    auto got = host.eval("return JSON.stringify(window.got);");
    ASSERT_TRUE(got);
    // JSON.stringify and dump both write compact text and leave the slash and U+2028 unescaped, so
    // the two strings can be compared directly.
    EXPECT_EQ(*got, Json::array({Json{{"text", "</script>\"'\u2028"}, {"game", "gravewind"}}, 7}).dump());
  });
}

TEST_F(GtkChannel, WindowRequestsFromWorkerThreadsChangeTheRealWindow) {
  // Lives outside the driver function so that it is checked after run returns; it stays false if
  // an ASSERT ends the driver before the closing step.
  bool destroyed_seen = false;
  GtkHostedApp::run(GtkHostedApp::with_table(echo_table()), [&](GtkHostedApp& host) {
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
    ASSERT_TRUE(host.wait_for_page());
    // This shared pointer keeps the window object alive after close, which is what allows the show
    // call on a closed window further down.
    auto w = host.window();
    ASSERT_TRUE(w->set_zoom(0.92));
    // Reads the level from WebKit itself on the main thread; the next check compares the window's
    // own state with the same number.
    EXPECT_DOUBLE_EQ(host.on_main([&] { return webkit_web_view_get_zoom_level(w->web_view()); }), 0.92);
    EXPECT_DOUBLE_EQ(w->state().zoom, 0.92);
    EXPECT_EQ(w->state().width, 1120);
    EXPECT_TRUE(w->state().visible);
    EXPECT_TRUE(w->show());
    EXPECT_TRUE(w->focus());
    // No press in the web view yet: nothing to start a move from.
    EXPECT_FALSE(w->start_dragging());
    // A press in the page (as on the interface's title bar) is what a move starts from.
    host.on_main([&] {
      GtkWidget* view = GTK_WIDGET(w->web_view());
      GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
      // gdk_event_free releases the event's window, so the event needs a reference of its own;
      // without it the view's window would lose one it still relies on.
      press->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
      press->button.button = 1;
      press->button.x = press->button.y = 10;
      press->button.x_root = press->button.y_root = 10;
      press->button.time = GDK_CURRENT_TIME;
      // An event made by hand carries no device, so the default seat's pointer is filled in.
      gdk_event_set_device(press,
                           gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
      gtk_widget_event(view, press);
      gdk_event_free(press);
    });
    EXPECT_TRUE(w->start_dragging());

    // The window can shrink to its minimum and no further; the page hears of the new size.
    ASSERT_TRUE(
        host.eval("window.sizes = []; await window.__QLM_BRIDGE__.listen('window-resized',"
                  " (p) => window.sizes.push(p)); return true;"));
    // Asks for 500 by 300 and expects 960 by 600. The resize takes effect some time after this
    // call, hence the polling.
    host.on_main([&] { gtk_window_resize(w->gtk_window(), 500, 300); });
    ASSERT_TRUE(
        GtkHostedApp::eventually([&] { return w->state().width == 960 && w->state().height == 600; }));
    ASSERT_TRUE(GtkHostedApp::eventually([&] {
      // Looks at the last size alone, since earlier ones may be reported on the way. An empty list
      // gives null, which matches no size, and the poll goes on.
      auto last = host.eval("return window.sizes[window.sizes.length - 1] || null;");
      return last && *last == Json{{"width", 960}, {"height", 600}};
    }));

    ASSERT_TRUE(w->close());
    EXPECT_FALSE(w->show());  // the window is gone
    destroyed_seen = GtkHostedApp::eventually([&] { return host.app().window("main") == nullptr; });
  });
  EXPECT_TRUE(destroyed_seen);
}

TEST_F(GtkChannel, TheWebViewStaysOnTheApplicationsOwnPages) {
  GtkHostedApp::run(GtkHostedApp::with_table(echo_table()), [&](GtkHostedApp& host) {
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
    ASSERT_TRUE(host.wait_for_page());
    // Neither the page itself nor content loaded from elsewhere takes the web view away.
    ASSERT_TRUE(host.eval("window.marker = 1; location.href = 'http://127.0.0.1:9/'; return true;"));
    host.on_main([&] {
      webkit_web_view_load_html(host.window()->web_view(), "<html><body>elsewhere</body></html>",
                                "http://127.0.0.1:9/");
    });
    auto opened = host.eval("return window.open('http://127.0.0.1:9/') === null;");
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, true);
    // The expected outcome is that nothing happens, which cannot be polled for; the pause gives a
    // navigation time to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto where = host.eval("return [location.href, window.marker];");
    ASSERT_TRUE(where) << where.error();
    EXPECT_EQ(*where, Json::array({"qlm://localhost/index.html", 1}));
    // The page must still be able to call commands after the attempts to leave it, with its label
    // unchanged.
    auto call = host.eval("return await window.__QLM_BRIDGE__.invoke('set_ui_locale', {locale: 'fr'});");
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(*call, "fr|main");
  });
}

}  // namespace
}  // namespace qlm
