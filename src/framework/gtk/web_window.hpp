#pragma once
// One GTK window with its web view. Its methods may be called from any thread: each request runs
// on the main thread, and the caller waits for its result. `state()` reads a copy that the main
// thread keeps up to date from the window's events.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "framework/window.hpp"

namespace qlm::fw {
class App;
}

namespace qlm::fw::gtk {

class GtkBackend;
class WindowStateKeeper;

class WebWindow final : public Window, public std::enable_shared_from_this<WebWindow> {
 public:
  WebWindow(App& app, GtkBackend& backend, WindowDecl decl);
  ~WebWindow() override;

  // Builds the GTK window and its web view in `context` and loads the page (main thread).
  std::expected<void, std::string> build(WebKitWebContext* context);
  WebKitWebView* web_view() const { return view_; }
  GtkWindow* gtk_window() const { return window_; }
  // Saves the window's state now when it is tracked (main thread; the loop is ending).
  void save_state();
  // Evaluates `script` in the page, answer ignored (main thread).
  void run_script(const std::string& script);

  const std::string& label() const override { return decl_.label; }
  WindowState state() const override;
  WindowResult show() override;
  WindowResult focus() override;
  WindowResult minimize() override;
  WindowResult unminimize() override;
  WindowResult maximize() override;
  WindowResult unmaximize() override;
  WindowResult set_zoom(double scale) override;
  WindowResult start_dragging() override;
  WindowResult close() override;

 private:
  struct Press {
    int button = 0;
    int root_x = 0, root_y = 0;
    std::uint32_t time = 0;
  };

  WindowResult on_main(std::function<WindowResult(WebWindow&)> fn);
  void connect_signals();
  void refresh_state();
  void destroyed();

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void on_active(GObject*, GParamSpec*, gpointer self);
  static gboolean on_press(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);

  App& app_;
  GtkBackend& backend_;
  WindowDecl decl_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<WindowStateKeeper> keeper_;
  std::optional<Press> last_press_;
  int last_width_ = 0, last_height_ = 0;
  bool gone_ = false;
  bool close_reported_ = false;
  bool fullscreen_ = false;

  mutable std::mutex state_mutex_;
  WindowState state_;
};

}  // namespace qlm::fw::gtk
