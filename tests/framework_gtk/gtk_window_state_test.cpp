/*
 * Starts the hosted GTK application on a temporary configuration folder and checks both what it
 * leaves in the window state file and what a later start makes of that file. The fixture redirects
 * the folders through the environment, so several runs within one test share one file. The file is
 * read either by polling while the application runs, since a resize is saved with a delay, or once
 * the run has ended.
 */
#include <gtest/gtest.h>

#include "framework/plugins/window_state_file.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
using test::GtkHostedApp;

class GtkWindowState : public ::testing::Test {
 protected:
  // The variables must be in place before the application starts, so that it writes where file()
  // looks.
  void SetUp() override {
    env_.unset("APPDATA");
    env_.set("XDG_CONFIG_HOME", (dir_.path() / "config").string());
    env_.unset("LOCALAPPDATA");
    env_.set("XDG_DATA_HOME", (dir_.path() / "data").string());
  }
  std::filesystem::path file() const {
    return dir_.path() / "config" / "com.quillmor.launcher" / ".window-state.json";
  }
  // Text that does not parse gives a discarded value instead of an exception, and is_object() is
  // false for it, so a poll that meets incomplete text simply tries again.
  Json saved() const { return Json::parse(test::read_file(file()), nullptr, false); }
  // Starts the application, waits for the main window, runs `step` and ends it.
  void run(const std::function<void(GtkHostedApp&, fw::gtk::WebWindow&)>& step) {
    GtkHostedApp::run(GtkHostedApp::with_table({}), [&](GtkHostedApp& host) {
      // A failed ASSERT here leaves only the lambda: the step is skipped, but the test's body goes
      // on after run().
      ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
      ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window()->state().visible; }));
      step(host, *host.window());
    });
  }
  test::TempFolder dir_;
  test::EnvGuard env_;
};

TEST_F(GtkWindowState, SavesTheMainWindowOnResizeAndCloseAndRestoresIt) {
  run([&](GtkHostedApp& host, fw::gtk::WebWindow& w) {
    // A second window of an excluded label never reaches the file.
    fw::WindowDecl card = *host.app().context().window_decl("main");
    card.label = "card";
    card.width = 400;
    card.height = 300;
    // The copied minimum would be larger than this card (the last test sees 960 by 600 win over a
    // smaller size), so it is cleared.
    card.min_width = card.min_height = 0;
    ASSERT_TRUE(host.on_main([&] { return host.app().create_window(card).has_value(); }));

    host.on_main([&] { gtk_window_resize(w.gtk_window(), 1000, 650); });
    // Waiting for the new width in the file proves the delayed save while the application is still
    // running, before a close can cause one.
    ASSERT_TRUE(GtkHostedApp::eventually([&] {
      auto j = saved();
      return j.is_object() && j.contains("main") && j["main"]["width"] == 1000;
    }));
    ASSERT_TRUE(host.window("card")->close());
    ASSERT_TRUE(w.close());
  });
  const Json j = saved();
  ASSERT_TRUE(j.is_object()) << test::read_file(file());
  EXPECT_FALSE(j.contains("card"));
  const Json& m = j["main"];
  EXPECT_EQ(m["width"], 1000);
  EXPECT_EQ(m["height"], 650);
  EXPECT_TRUE(m.contains("x") && m.contains("y"));
  EXPECT_EQ(m["maximized"], false);
  EXPECT_EQ(m["visible"], true);
  EXPECT_EQ(m["decorated"], false);
  EXPECT_EQ(m["fullscreen"], false);

  // The second start reads the same folder. Its size must come from the file, as a start without
  // usable state gives 1120 by 700.
  run([&](GtkHostedApp&, fw::gtk::WebWindow& w) {
    EXPECT_EQ(w.state().width, 1000);
    EXPECT_EQ(w.state().height, 650);
  });
}

TEST_F(GtkWindowState, AnExitRightAfterAResizeStillSavesIt) {
  run([&](GtkHostedApp& host, fw::gtk::WebWindow& w) {
    host.on_main([&] { gtk_window_resize(w.gtk_window(), 1200, 720); });
    // This waits for the window to take the size, not for the file to hold it.
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return w.state().width == 1200; }));
  });  // the application exits at once, before the delayed save
  const Json j = saved();
  ASSERT_TRUE(j.is_object()) << test::read_file(file());
  EXPECT_EQ(j["main"]["width"], 1200);
  EXPECT_EQ(j["main"]["height"], 720);
}

TEST_F(GtkWindowState, ADamagedOrUnfitFileIsNeverFatal) {
  struct Case {
    std::string file;
    int width, height;
  };
  // The first three cases, broken syntax, a width of the wrong type and an array in place of the
  // object, all fall back to the default size.
  const std::vector<Case> cases = {
      {"{not json", 1120, 700},
      {R"({"main": {"width": "wide"}})", 1120, 700},
      {R"([1, 2, 3])", 1120, 700},
      // Below the minimum: the minimum wins.
      {R"({"main": {"width": 10, "height": 10, "maximized": false, "visible": true, "decorated": false,)"
       R"( "fullscreen": false}})",
       960, 600},
  };
  for (const auto& c : cases) {
    std::filesystem::create_directories(file().parent_path());
    // Written anew before each start, because the preceding run may have saved its own state over
    // the file.
    test::write_file(file(), c.file);
    run([&](GtkHostedApp&, fw::gtk::WebWindow& w) {
      ASSERT_TRUE(GtkHostedApp::eventually([&] { return w.state().width == c.width; })) << c.file;
      EXPECT_EQ(w.state().height, c.height) << c.file;
    });
  }
}

}  // namespace
}  // namespace qlm
