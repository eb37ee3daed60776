// What is done to a headless window, by the core or by its page: shown, focused, minimised,
// maximised, moved, resized, zoomed, closed; and the events its handlers hear of it.
#include <utility>

#include "framework/app.hpp"
#include "framework/headless/headless_backend.hpp"
#include "framework/headless/window_server.hpp"
#include "platform/json_read.hpp"
#include "platform/named_thread.hpp"

namespace qlm::fw::headless {

WindowResult WindowServer::act(WindowAction action) {
  switch (action) {
    case WindowAction::show: {
      std::lock_guard lock(state_mutex_);
      state_.visible = true;
      break;
    }
    case WindowAction::focus:
      set_focused(true);
      backend_.bring_to_front(decl_.label);
      break;
    case WindowAction::minimize:
    case WindowAction::unminimize:
      set_minimized(action == WindowAction::minimize);
      backend_.set_minimized(decl_.label, action == WindowAction::minimize);
      break;
    case WindowAction::maximize:
    case WindowAction::unmaximize:
      set_maximized(action == WindowAction::maximize);
      backend_.set_maximized(decl_.label, action == WindowAction::maximize);
      break;
    case WindowAction::start_dragging:
      break;  // nothing on screen to move
    case WindowAction::close:
    case WindowAction::destroy:
      take_down(action == WindowAction::close);
      break;
  }
  return {};
}

void WindowServer::set_focused(bool on) {
  bool changed;
  {
    std::lock_guard lock(state_mutex_);
    changed = state_.focused != on;
    state_.focused = on;
  }
  if (changed) raise(WindowEvent::focus(on));
}

void WindowServer::set_minimized(bool on) {
  PhysicalSize size;
  {
    std::lock_guard lock(state_mutex_);
    state_.minimized = on;
    if (!on) return;
    state_.focused = false;
    size = {state_.width, state_.height};
  }
  raise(WindowEvent::resized_to(size));
}

void WindowServer::set_maximized(bool on) {
  Json size;
  {
    std::lock_guard lock(state_mutex_);
    state_.maximized = on;
    size = Json{{"width", state_.width}, {"height", state_.height}};
  }
  raise(WindowEvent::resized_to({size["width"].get<int>(), size["height"].get<int>()}));
  // The page learns of the change as it would from a real window's resize.
  push_event(kWindowResizedEvent, size);
}

WindowResult WindowServer::set_zoom(double scale) {
  {
    std::lock_guard lock(state_mutex_);
    state_.zoom = scale;
  }
  // No web view zooms here: the page's host script applies it.
  push_host(HostFrame{"zoom", Json{{"zoom", scale}}});
  return {};
}

WindowResult WindowServer::set_enabled(bool enabled) {
  std::lock_guard lock(state_mutex_);
  state_.enabled = enabled;
  return {};
}

// No frame around the page here: the outer size is the inner one.
WindowQuery<WindowGeometry> WindowServer::geometry() const {
  std::lock_guard lock(state_mutex_);
  const PhysicalSize size{state_.width, state_.height};
  return WindowGeometry{position_, size, size};
}

WindowQuery<double> WindowServer::scale_factor() const {
  std::lock_guard lock(state_mutex_);
  return scale_.value_or(1.0);
}

void WindowServer::serve_scale(const std::string& text, httplib::Response& res) {
  const Json body = platform::read_ordered_json(text).value_or(Json(Json::value_t::discarded));
  const auto it = body.is_object() ? body.find("scale") : body.end();
  if (it == body.end() || !it->is_number() || !(it->get<double>() >= 0.5 && it->get<double>() <= 8)) {
    res.status = 400;
    return;
  }
  const double scale = it->get<double>();
  std::optional<double> was;
  {
    std::lock_guard lock(state_mutex_);
    was = std::exchange(scale_, scale);
  }
  res.status = 204;
  // The first report is where the page starts; a later change is the window's scale changing.
  if (was && *was != scale) raise(WindowEvent::scale_changed(scale));
}

void WindowServer::take_down(bool asked) {
  if (gone_.exchange(true)) return;
  if (asked) {
    app_.window_close_requested(decl_.label);
    raise(WindowEvent::of(WindowEvent::Kind::close_requested));
  }
  {
    std::lock_guard lock(state_mutex_);
    state_.visible = false;
    state_.focused = false;
  }
  stop();
  backend_.forget(decl_.label);
  app_.window_destroyed(decl_.label);
  raise(WindowEvent::of(WindowEvent::Kind::destroyed));
}

void WindowServer::raise(WindowEvent event) {
  // Once the loop has ended nothing posted runs: the application's own teardown (on the main
  // thread) still lets the handlers hear it, at once, as a GTK window's do.
  if (backend_.loop_ended() && app_.on_main_thread()) {
    events_.emit(event);
    return;
  }
  auto self = shared_from_this();
  app_.post_main([self, event] { self->events_.emit(event); });
}

void WindowServer::serve_window_action(const httplib::Request& req, const std::string& text,
                                       httplib::Response& res) {
  const std::string action = req.path.substr(std::string_view("/__qlm/window/").size());
  const Json body = text.empty() ? Json::object()
                                 : platform::read_ordered_json(text).value_or(Json(Json::value_t::discarded));
  auto number = [&](const char* key) -> std::optional<int> {
    auto it = body.is_object() ? body.find(key) : body.end();
    if (it == body.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int>();
  };
  res.set_header("Cache-Control", "no-store");
  if (action == "close") {
    // Answered first: the listener that carries this answer goes with the window.
    res.status = 204;
    auto self = shared_from_this();
    // Never on this thread: taking the window down waits for its listener's threads to end. The
    // thread reaches the window only while the application stands (its teardown waits for a
    // take-down under way, and takes the windows down itself once it has begun).
    auto link = app_.link();
    if (!platform::spawn_named_thread(
            "window-close", [self, link] { (void)link->with([&](App&) { self->take_down(true); }); }))
      app_.post_main([self] { self->take_down(true); });
    return;
  }
  if (action == "focus") {
    (void)focus();
  } else if (action == "blur") {
    set_focused(false);
  } else if (action == "move" && number("x") && number("y")) {
    PhysicalPoint to{*number("x"), *number("y")};
    {
      std::lock_guard lock(state_mutex_);
      position_ = to;
    }
    raise(WindowEvent::moved_to(to));
  } else if (action == "resize" && number("width") && number("height")) {
    PhysicalSize to{*number("width"), *number("height")};
    {
      std::lock_guard lock(state_mutex_);
      state_.width = to.width;
      state_.height = to.height;
    }
    raise(WindowEvent::resized_to(to));
    push_event(kWindowResizedEvent, Json{{"width", to.width}, {"height", to.height}});
  } else if (action == "minimize") {
    (void)minimize();
  } else if (action == "maximize") {
    (void)maximize();
  } else {
    res.status = 400;
    return;
  }
  res.status = 204;
}

}  // namespace qlm::fw::headless
