#pragma once
// Restores a tracked window's saved state at creation and saves it again after it moved or changed
// size (shortly after the last change) and when it closes. Main thread only.
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <string>

#include "framework/plugins/window_state_file.hpp"
#include "framework/window.hpp"

namespace qlm::fw {
class App;
}

namespace qlm::fw::gtk {

class WindowStateKeeper {
 public:
  // None when the window-state plug-in is not registered or does not track `label`.
  static std::unique_ptr<WindowStateKeeper> for_window(App& app, const std::string& label);
  WindowStateKeeper(App& app, std::string label, std::filesystem::path file);
  ~WindowStateKeeper();
  WindowStateKeeper(const WindowStateKeeper&) = delete;
  WindowStateKeeper& operator=(const WindowStateKeeper&) = delete;

  // Applies the saved state to a window not shown yet; returns whether the window is to be shown.
  bool restore(GtkWindow* window, const WindowDecl& decl);
  // The window moved, changed size or state: remembers it and saves soon.
  void observe(GtkWindow* window, bool fullscreen);
  // Saves at once (the window is closing).
  void save_now(GtkWindow* window, bool fullscreen);

 private:
  void capture(GtkWindow* window, bool fullscreen);
  void write();
  static gboolean on_timer(gpointer self);

  App& app_;
  std::string label_;
  std::filesystem::path file_;
  SavedWindowState current_;
  bool have_state_ = false;
  guint timer_ = 0;
};

}  // namespace qlm::fw::gtk
