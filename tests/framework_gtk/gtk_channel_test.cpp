#include <gtest/gtest.h>

#include "framework_gtk/gtk_hosted_app.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
using test::GtkHostedApp;

std::vector<fw::CommandDecl> echo_table() {
  return {{"set_ui_locale", fw::CommandKind::sync, {fw::text("locale")},
           [](fw::Call& c) -> fw::CommandResult { return Json(c.text("locale") + "|" + c.window_label()); }, nullptr}};
}

class GtkChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.unset("APPDATA");
    env_.set("XDG_CONFIG_HOME", (dir_.path() / "config").string());
  }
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
    const std::vector<Case> cases = {
        // The label comes from the web view the call came from.
        {"return await window.__QLM_BRIDGE__.invoke('set_ui_locale', {locale: 'de'});", "de|main"},
        {"try { await window.__QLM_BRIDGE__.invoke('set_ui_locale', {}); } catch (e) { return e; }",
         "invalid args `locale` for command `set_ui_locale`: command set_ui_locale missing required key locale"},
        {"const r = await fetch('ipc://localhost/set_ui_locale', {method: 'POST', body: '[1]'});"
         "return [r.status, await r.json()];",
         Json::array({400, "invalid args: the arguments of command set_ui_locale must be a JSON object"})},
        {"const r = await fetch('ipc://localhost/set_ui_locale', {method: 'POST', body: '{'});"
         "return [r.status, await r.json()];",
         Json::array({400, "invalid args: the request body is not valid JSON"})},
        {"try { await window.__QLM_BRIDGE__.invoke('window_minimize'); } catch (e) { return e; }",
         "Command window_minimize not found"},
        {"try { await window.__QLM_BRIDGE__.invoke('no_such_command'); } catch (e) { return e; }",
         "Command no_such_command not allowed by ACL"},
    };
    for (const auto& c : cases) {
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
    auto listening = host.eval(
        "window.got = [];"
        "await window.__QLM_BRIDGE__.listen('first-run', (p) => window.got.push(p));"
        "const id = await window.__QLM_BRIDGE__.listen('gone', (p) => window.got.push('gone'));"
        "window.__QLM_BRIDGE__.unlisten(id); return true;");
    ASSERT_TRUE(listening) << listening.error();
    host.app().emit_to("card", "first-run", Json("not for main"));
    host.app().emit_to("main", "gone", nullptr);
    host.app().emit_to("main", "first-run", Json{{"game", "gravewind"}, {"text", "</script>\"'\u2028"}});
    host.app().emit("first-run", Json(7));
    ASSERT_TRUE(GtkHostedApp::eventually([&] {
      auto n = host.eval("return window.got.length;");
      return n && *n == 2;
    }));
    auto got = host.eval("return window.got;");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, Json::array({Json{{"game", "gravewind"}, {"text", "</script>\"'\u2028"}}, 7}));
  });
}

TEST_F(GtkChannel, WindowRequestsFromWorkerThreadsChangeTheRealWindow) {
  bool destroyed_seen = false;
  GtkHostedApp::run(GtkHostedApp::with_table(echo_table()), [&](GtkHostedApp& host) {
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
    ASSERT_TRUE(host.wait_for_page());
    auto w = host.window();
    ASSERT_TRUE(w->set_zoom(0.92));
    EXPECT_DOUBLE_EQ(host.on_main([&] { return webkit_web_view_get_zoom_level(w->web_view()); }), 0.92);
    EXPECT_DOUBLE_EQ(w->state().zoom, 0.92);
    EXPECT_EQ(w->state().width, 1120);
    EXPECT_TRUE(w->state().visible);
    EXPECT_TRUE(w->show());
    EXPECT_TRUE(w->focus());
    // No press in the web view yet: nothing to start a move from.
    EXPECT_FALSE(w->start_dragging());

    // The window can shrink to its minimum and no further.
    host.on_main([&] { gtk_window_resize(w->gtk_window(), 500, 300); });
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return w->state().width == 960 && w->state().height == 600; }));

    ASSERT_TRUE(w->close());
    EXPECT_FALSE(w->show());  // the window is gone
    destroyed_seen = GtkHostedApp::eventually([&] { return host.app().window("main") == nullptr; });
  });
  EXPECT_TRUE(destroyed_seen);
}

}  // namespace
}  // namespace qlm
