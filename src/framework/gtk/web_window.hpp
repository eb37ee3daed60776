#pragma once
// One GTK window with its web view. Its methods may be called from any thread: each request runs
// on the main thread, and the caller waits for its result. `state()` reads a copy that the main
// thread keeps up to date from the window's events.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "framework/gtk/main_queue.hpp"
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
  [[nodiscard]] std::expected<void, std::string> build(WebKitWebContext* context, GtkWindow* owner);
  WebKitWebView* web_view() const { return view_; }
  GtkWindow* gtk_window() const { return window_; }
  // Saves the window's state now when it is tracked (main thread; the loop is ending).
  void save_state();
  // Evaluates `script` in the page, answer ignored (main thread).
  void run_script(const std::string& script);

  [[nodiscard]] WindowResult set_zoom(double scale) override;
  [[nodiscard]] WindowResult set_enabled(bool enabled) override;
  [[nodiscard]] WindowQuery<double> scale_factor() const override;

 private:
  struct Press {
    int button = 0;
    int root_x = 0, root_y = 0;
    std::uint32_t time = 0;
  };

  [[nodiscard]] WindowResult act(WindowAction action) override;
  [[nodiscard]] WindowQuery<WindowGeometry> geometry() const override;
  [[nodiscard]] WindowResult on_main(std::function<WindowResult(WebWindow&)> fn);
  template <class T>
  [[nodiscard]] WindowQuery<T> query(std::function<WindowQuery<T>(const WebWindow&)> fn) const;
  // The address the web view loads: the page of the assets, or a private scheme's page.
  std::string start_uri() const;
  void add_user_scripts(WebKitUserContentManager* content) const;
  void apply_background();
  // Geometry as the window system reports it now, in physical pixels (main thread).
  PhysicalPoint position_now() const;
  PhysicalSize size_now() const;
  void connect_signals();
  void refresh_state();
  void destroyed();

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void on_active(GObject*, GParamSpec*, gpointer self);
  static void on_scale(GObject*, GParamSpec*, gpointer self);
  static gboolean on_press(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);

  App& app_;
  GtkBackend& backend_;  // only while its loop runs: requests go through the queue they share
  const std::shared_ptr<MainQueue> queue_;
  const std::thread::id main_thread_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<WindowStateKeeper> keeper_;
  std::optional<Press> last_press_;
  int last_width_ = 0, last_height_ = 0;
  bool close_reported_ = false;
  bool fullscreen_ = false;
  bool was_active_ = false;
  // The window system placed the window (its first configure event): from then on its geometry
  // is the window's own, and changes of it are moves and resizes.
  std::atomic<bool> settled_{false};
  void wait_until_settled() const;
  PhysicalPoint last_position_;
  PhysicalSize last_size_;
};

}  // namespace qlm::fw::gtk
