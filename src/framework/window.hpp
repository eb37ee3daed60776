#pragma once
// Windows by label, each with a web view, as the backends provide them.
#include <expected>
#include <string>
#include <string_view>

#include "framework/json.hpp"

namespace qlm::fw {

// Raised to a window's page after its size or maximised state changed: {width, height}.
inline constexpr std::string_view kWindowResizedEvent = "window-resized";

// A window as the configuration or a subsystem declares it.
struct WindowDecl {
  std::string label;
  std::string page = "index.html";  // path inside the embedded assets
  std::string title;
  int width = 800, height = 600;
  int min_width = 0, min_height = 0;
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
  Json to_json() const;
};

using WindowResult = std::expected<void, std::string>;

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual WindowState state() const = 0;
  virtual WindowResult show() = 0;
  virtual WindowResult focus() = 0;
  virtual WindowResult minimize() = 0;
  virtual WindowResult unminimize() = 0;
  virtual WindowResult maximize() = 0;
  virtual WindowResult unmaximize() = 0;
  virtual WindowResult set_zoom(double scale) = 0;
  virtual WindowResult start_dragging() = 0;
  // Asks the window to close (a close request the application may see), then destroys it.
  virtual WindowResult close() = 0;
};

}  // namespace qlm::fw
