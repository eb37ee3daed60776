/*
 * Keeps one window's size, place and flags under its label in a state file that other windows
 * share. `restore` applies the saved entry and seeds `current_`; later `observe` and `save_now`
 * both refresh `current_` through `capture`, and `write` merges it into the file. `observe` only
 * arms a timer, so a drag that reports many changes ends in one write, while `save_now` drops that
 * timer and writes straight away. `timer_` is non-zero only while a source is pending, which the
 * destructor relies on too.
 */
#include "framework/gtk/window_state_keeper.hpp"

#include <algorithm>

#include "framework/app.hpp"
#include "framework/plugins/builtin_plugins.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::fw::gtk {
namespace {

// Each change restarts this wait: changes at 0, 100 and 300 ms give one write at about 700 ms.
constexpr guint kSaveDelayMs = 400;

// True when a window at (x, y) of the given size would show at least a grip of itself on some
// monitor; a saved place on a monitor that is gone is not restored.
bool on_some_monitor(int x, int y, int width, int height) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return false;
  const int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    // Only the top 48 rows count, where a title bar would be. On a 1920x1080 monitor at (0, 0), an
    // 800 wide window at x = 1900 shows 20 columns and fails; at x = 1800 it shows 120 and passes.
    const int left = std::max(x, area.x), right = std::min(x + width, area.x + area.width);
    const int top = std::max(y, area.y), bottom = std::min(y + std::min(height, 48), area.y + area.height);
    if (right - left >= 48 && bottom - top >= 16) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<WindowStateKeeper> WindowStateKeeper::for_window(App& app, const std::string& label) {
  for (const auto& plugin : app.plugins()) {
    auto* ws = dynamic_cast<const WindowStatePlugin*>(plugin.get());
    if (!ws) continue;
    // The first plug-in of this type decides; no later one is asked.
    if (!ws->tracks(label)) return nullptr;
    auto path = window_state_path(app.context().package.identifier, ws->file_name());
    if (!path) {
      app.log("window state: no data folder: " + path.error());
      return nullptr;
    }
    return std::make_unique<WindowStateKeeper>(app, label, *path);
  }
  return nullptr;
}

WindowStateKeeper::WindowStateKeeper(App& app, std::string label, std::filesystem::path file)
    : app_(app), label_(std::move(label)), file_(std::move(file)) {}

WindowStateKeeper::~WindowStateKeeper() {
  // The source holds a raw `this`, so it must not outlive the keeper.
  if (timer_) g_source_remove(timer_);
}

bool WindowStateKeeper::restore(GtkWindow* window, const WindowDecl& decl) {
  auto states = read_window_states(file_);
  auto it = states.find(label_);
  if (it == states.end()) return decl.visible;
  SavedWindowState s = it->second;
  s.width = std::max(s.width, decl.min_width);
  s.height = std::max(s.height, decl.min_height);
  gtk_window_set_default_size(window, s.width, s.height);
  if (s.x && s.y && on_some_monitor(*s.x, *s.y, s.width, s.height))
    gtk_window_move(window, *s.x, *s.y);
  else
    s.x = s.y = std::nullopt;
  gtk_window_set_decorated(window, s.decorated);
  if (s.maximized) gtk_window_maximize(window);
  if (s.fullscreen) gtk_window_fullscreen(window);
  // Without this seed, a window that stays maximised would have no normal size to save, as
  // `capture` skips the size then.
  current_ = s;
  have_state_ = true;
  return s.visible;
}

void WindowStateKeeper::capture(GtkWindow* window, bool fullscreen) {
  const bool maximized = gtk_window_is_maximized(window);
  // The size and place kept are those of the normal window, so a restored maximised window
  // un-maximises to where it was.
  if (!maximized && !fullscreen) {
    int w = 0, h = 0, x = 0, y = 0;
    gtk_window_get_size(window, &w, &h);
    gtk_window_get_position(window, &x, &y);
    if (w > 0 && h > 0) {
      current_.width = w;
      current_.height = h;
      current_.x = x;
      current_.y = y;
    }
  }
  current_.maximized = maximized;
  current_.fullscreen = fullscreen;
  current_.visible = gtk_widget_get_visible(GTK_WIDGET(window));
  current_.decorated = gtk_window_get_decorated(window);
  have_state_ = current_.width > 0 && current_.height > 0;
}

void WindowStateKeeper::observe(GtkWindow* window, bool fullscreen) {
  capture(window, fullscreen);
  if (timer_) g_source_remove(timer_);
  timer_ = g_timeout_add(kSaveDelayMs, &WindowStateKeeper::on_timer, this);
}

void WindowStateKeeper::save_now(GtkWindow* window, bool fullscreen) {
  if (timer_) {
    g_source_remove(timer_);
    timer_ = 0;
  }
  capture(window, fullscreen);
  write();
}

gboolean WindowStateKeeper::on_timer(gpointer self) {
  auto* keeper = static_cast<WindowStateKeeper*>(self);
  // Returning `G_SOURCE_REMOVE` ends the source, so its id must not be removed again later.
  keeper->timer_ = 0;
  keeper->write();
  return G_SOURCE_REMOVE;
}

void WindowStateKeeper::write() {
  if (!have_state_) return;
  // Other windows' entries in the file stay as they are.
  auto states = read_window_states(file_);
  states[label_] = current_;
  if (auto written = write_window_states(file_, states); !written) {
    app_.log("window state: cannot save " + platform::path_utf8(file_) + ": " + written.error());
  }
}

}  // namespace qlm::fw::gtk
