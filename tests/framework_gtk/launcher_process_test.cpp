#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "framework_gtk/blank_check.hpp"
#include "framework_gtk/xvfb_display.hpp"
#include "support/temp_folder.hpp"

// Last: the X11 headers define macros (None, Bool, Status) that other headers use as names.
#include <gdk/gdkx.h>

#include "support/x_windows.hpp"

extern char** environ;

namespace qlm {
namespace {

TEST(GtkLauncherProcess, TheLauncherOpensItsWindowOnADisplayByDefault) {
  ASSERT_TRUE(test::ensure_display());
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  test::TempFolder dir;
  test::EnvGuard env;
  env.unset("QLM_WEBVIEW");
  env.unset("APPDATA");
  env.unset("LOCALAPPDATA");
  env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
  env.set("XDG_DATA_HOME", (dir.path() / "data").string());

  std::string prog = QLM_LAUNCHER;
  char* argv[] = {prog.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, environ), 0);

  Display* dpy = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  Window found = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!found && std::chrono::steady_clock::now() < until) {
    found = test::find_viewable_window(dpy, DefaultRootWindow(dpy), "QUILLMOR");
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(found, 0u) << "no QUILLMOR window appeared";
  XWindowAttributes attrs;
  ASSERT_TRUE(XGetWindowAttributes(dpy, found, &attrs));
  EXPECT_EQ(attrs.width, 1120);
  EXPECT_EQ(attrs.height, 700);

  // The picture of the real window, as a test artefact. The first screen (sign-in) must come onto
  // it, not an empty window; a loaded machine may take a while to paint it, so the picture is taken
  // again until it shows or the bound passes.
  GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), found);
  ASSERT_NE(foreign, nullptr);
  GdkPixbuf* shot = nullptr;
  bool painted = false;
  const auto paint_until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!painted && std::chrono::steady_clock::now() < paint_until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (shot) g_object_unref(shot);
    shot = gdk_pixbuf_get_from_window(foreign, 0, 0, attrs.width, attrs.height);
    ASSERT_NE(shot, nullptr);
    painted = test::region_shows_content(gdk_pixbuf_get_pixels(shot), gdk_pixbuf_get_rowstride(shot),
                                         attrs.width, attrs.height, {0, 0, attrs.width, attrs.height},
                                         {gdk_pixbuf_get_n_channels(shot), false});
  }
  EXPECT_TRUE(painted) << "the window showed no content within 60 s";
  const auto file = std::filesystem::path(QLM_ARTEFACTS) / "launcher-window.png";
  std::filesystem::create_directories(file.parent_path());
  EXPECT_TRUE(gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr));
  g_object_unref(shot);
  g_object_unref(foreign);
  EXPECT_GT(std::filesystem::file_size(file), 1000u);

  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace
}  // namespace qlm
