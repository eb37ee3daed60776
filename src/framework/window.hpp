#pragma once
// Windows by label, each with a web view, as the backends provide them.
#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json.hpp"

namespace qlm::fw {

// Raised to a window's page after its size or maximised state changed: {width, height}.
inline constexpr std::string_view kWindowResizedEvent = "window-resized";
// The framework's text for a window that is no longer there (its queries, a call it left open).
inline constexpr std::string_view kWindowGoneText = "the window is gone";

// A point or a size in physical pixels of the screen.
struct PhysicalPoint {
  int x = 0, y = 0;
  friend bool operator==(const PhysicalPoint&, const PhysicalPoint&) = default;
};
struct PhysicalSize {
  int width = 0, height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};
struct LogicalPosition {
  double x = 0, y = 0;
};

// What happened to a window, as its event handlers see it (on the main thread).
struct WindowEvent {
  enum class Kind { resized, moved, close_requested, destroyed, focus_changed, scale_factor_changed };
  Kind kind = Kind::resized;
  PhysicalSize size;          // resized: the new inner size
  PhysicalPoint position;     // moved: the new outer position
  bool focused = false;       // focus_changed
  double scale_factor = 1.0;  // scale_factor_changed

  static WindowEvent of(Kind kind) {
    WindowEvent e;
    e.kind = kind;
    return e;
  }
  static WindowEvent resized_to(PhysicalSize size) {
    WindowEvent e = of(Kind::resized);
    e.size = size;
    return e;
  }
  static WindowEvent moved_to(PhysicalPoint position) {
    WindowEvent e = of(Kind::moved);
    e.position = position;
    return e;
  }
  static WindowEvent focus(bool focused) {
    WindowEvent e = of(Kind::focus_changed);
    e.focused = focused;
    return e;
  }
  static WindowEvent scale_changed(double scale) {
    WindowEvent e = of(Kind::scale_factor_changed);
    e.scale_factor = scale;
    return e;
  }
};
using WindowEventHandler = std::function<void(const WindowEvent&)>;

// A window as the configuration or a subsystem declares it.
struct WindowDecl {
  std::string label;
  std::string page = "index.html";  // path inside the embedded assets
  // A page of a private scheme in its localhost form ("http://SCHEME.localhost/PATH") instead
  // of `page`; the backend serves it through that scheme's handler.
  std::optional<std::string> url;
  std::string title;
  int width = 800, height = 600;  // inner size, logical pixels
  int min_width = 0, min_height = 0;
  std::optional<LogicalPosition> position;  // the outer top-left; none: the backend places it
  std::string owner;                        // label of the owning window, if any
  std::optional<std::string> background;    // "#rrggbb" for the window and its web view
  // Runs in the top-level document before any script of the page.
  std::string init_script;
  // Decides every navigation of the web view; none: the application's own pages only.
  std::function<bool(std::string_view url)> allow_navigation;
  // The web view's own profile folder (created by the web view); none: the shared profile.
  std::optional<std::filesystem::path> data_folder;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true;
  bool shadow = true;
  bool visible = true;
  bool focus = true;
  bool center = false;
  bool zoom_hotkeys = false;  // the user's own zoom shortcuts
  bool devtools = false;
  bool drag_drop = true;
  std::string additional_browser_args;  // extra arguments for the web view's browser process
};

struct WindowState {
  std::string label;
  int width = 0, height = 0;
  double zoom = 1.0;
  bool maximized = false, minimized = false, visible = false, focused = false;
  bool enabled = true;  // not part of the page's window model
  Json to_json() const;
};

using WindowResult = std::expected<void, std::string>;
template <class T>
using WindowQuery = std::expected<T, std::string>;

// The handlers registered on one window; a handler added from any thread, all called in order.
class WindowEventHandlers {
 public:
  void add(WindowEventHandler handler);
  void emit(const WindowEvent& event) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<WindowEventHandler>> handlers_;
};

// What a window can be asked to do that takes no argument.
enum class WindowAction {
  show,
  focus,
  minimize,
  unminimize,
  maximize,
  unmaximize,
  start_dragging,
  close,
  destroy
};

// Where a window stands, in physical pixels.
struct WindowGeometry {
  PhysicalPoint outer_position;
  PhysicalSize outer_size;
  PhysicalSize inner_size;
};

// A window by label with its web view. What every backend's window shares is kept here: its
// declaration, the state its page's window model reports (behind one lock), whether it is gone,
// and its event handlers. A backend supplies only what it does with its window (`act`, zoom,
// input) and where the window stands.
class Window {
 public:
  virtual ~Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const { return decl_.label; }
  WindowState state() const;
  [[nodiscard]] WindowResult show() { return act(WindowAction::show); }
  [[nodiscard]] WindowResult focus() { return act(WindowAction::focus); }
  [[nodiscard]] WindowResult minimize() { return act(WindowAction::minimize); }
  [[nodiscard]] WindowResult unminimize() { return act(WindowAction::unminimize); }
  [[nodiscard]] WindowResult maximize() { return act(WindowAction::maximize); }
  [[nodiscard]] WindowResult unmaximize() { return act(WindowAction::unmaximize); }
  [[nodiscard]] WindowResult start_dragging() { return act(WindowAction::start_dragging); }
  // Asks the window to close (a close request the application may see), then destroys it.
  [[nodiscard]] WindowResult close() { return act(WindowAction::close); }
  // Destroys the window at once; no close request is raised.
  [[nodiscard]] WindowResult destroy() { return act(WindowAction::destroy); }
  [[nodiscard]] virtual WindowResult set_zoom(double scale) = 0;
  // A disabled window takes no input.
  [[nodiscard]] virtual WindowResult set_enabled(bool enabled) = 0;

  [[nodiscard]] WindowQuery<PhysicalPoint> outer_position() const;
  [[nodiscard]] WindowQuery<PhysicalSize> outer_size() const;
  [[nodiscard]] WindowQuery<PhysicalSize> inner_size() const;
  [[nodiscard]] virtual WindowQuery<double> scale_factor() const = 0;
  // From the kept state; "the window is gone" once it is.
  [[nodiscard]] WindowQuery<bool> is_minimized() const;
  [[nodiscard]] WindowQuery<bool> is_maximized() const;

  // Handlers run on the main thread for every later event of this window.
  void on_event(WindowEventHandler handler) { events_.add(std::move(handler)); }

 protected:
  // The kept state starts from the declaration's label and inner size.
  explicit Window(WindowDecl decl);
  [[nodiscard]] virtual WindowResult act(WindowAction action) = 0;
  [[nodiscard]] virtual WindowQuery<WindowGeometry> geometry() const = 0;

  WindowDecl decl_;
  mutable std::mutex state_mutex_;
  WindowState state_;
  std::atomic<bool> gone_{false};
  WindowEventHandlers events_;
};

// The private scheme and the path of a localhost-form page address ("http://SCHEME.localhost/PATH"
// or "SCHEME://localhost/PATH"); none for any other address.
struct LocalSchemePage {
  std::string scheme;
  std::string path;
};
std::optional<LocalSchemePage> local_scheme_page(std::string_view url);

}  // namespace qlm::fw
