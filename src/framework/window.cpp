/*
 * Keeps the parts of a window that do not depend on a backend: its state, its event handlers and
 * the reading of private-scheme addresses. Position and size queries go through the backend's
 * geometry(), while the minimized and maximized queries read the kept state under its lock. Events
 * reach handlers through a snapshot of the list, so no lock is held while they run.
 */
#include "framework/window.hpp"

namespace qlm::fw {

Json WindowState::to_json() const {
  return Json{{"label", label},         {"width", width},         {"height", height},   {"zoom", zoom},
              {"maximized", maximized}, {"minimized", minimized}, {"visible", visible}, {"focused", focused}};
}

void WindowEventHandlers::add(WindowEventHandler handler) {
  std::lock_guard lock(mutex_);
  // Held by shared pointer so that emit copies pointers, not function objects: state captured
  // inside a handler stays the same from one event to the next.
  handlers_.push_back(std::make_shared<WindowEventHandler>(std::move(handler)));
}

void WindowEventHandlers::emit(const WindowEvent& event) const {
  std::vector<std::shared_ptr<WindowEventHandler>> handlers;
  {
    std::lock_guard lock(mutex_);
    handlers = handlers_;
  }
  // Outside the lock: a handler may register another one or ask the window for its state.
  for (const auto& h : handlers) (*h)(event);
}

Window::Window(WindowDecl decl) : decl_(std::move(decl)) {
  // Reads decl_, not the parameter, which has already been moved from.
  state_.label = decl_.label;
  state_.width = decl_.width;
  state_.height = decl_.height;
}

WindowState Window::state() const {
  std::lock_guard lock(state_mutex_);
  return state_;
}

WindowQuery<PhysicalPoint> Window::outer_position() const {
  auto g = geometry();
  if (!g) return std::unexpected(g.error());
  return g->outer_position;
}

WindowQuery<PhysicalSize> Window::outer_size() const {
  auto g = geometry();
  if (!g) return std::unexpected(g.error());
  return g->outer_size;
}

WindowQuery<PhysicalSize> Window::inner_size() const {
  auto g = geometry();
  if (!g) return std::unexpected(g.error());
  return g->inner_size;
}

WindowQuery<bool> Window::is_minimized() const {
  std::lock_guard lock(state_mutex_);
  if (gone_) return std::unexpected(std::string(kWindowGoneText));
  return state_.minimized;
}

WindowQuery<bool> Window::is_maximized() const {
  std::lock_guard lock(state_mutex_);
  if (gone_) return std::unexpected(std::string(kWindowGoneText));
  return state_.maximized;
}

std::optional<LocalSchemePage> local_scheme_page(std::string_view url) {
  constexpr std::string_view http = "http://";
  constexpr std::string_view localhost = ".localhost";
  auto is_name = [](std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'))
        return false;
    return true;
  };
  std::string_view scheme, rest;
  if (url.starts_with(http)) {
    rest = url.substr(http.size());
    const auto slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    // The suffix must end the host, so a port after it ("media.localhost:80") or a bare
    // "localhost" is refused.
    if (!host.ends_with(localhost)) return std::nullopt;
    scheme = host.substr(0, host.size() - localhost.size());
    rest = slash == std::string_view::npos ? "/" : rest.substr(slash);
  } else {
    const auto sep = url.find("://localhost");
    if (sep == std::string_view::npos) return std::nullopt;
    scheme = url.substr(0, sep);
    rest = url.substr(sep + 12);
    if (rest.empty()) rest = "/";
    if (rest.front() != '/') return std::nullopt;
  }
  if (!is_name(scheme)) return std::nullopt;
  return LocalSchemePage{std::string(scheme), std::string(rest)};
}

}  // namespace qlm::fw
