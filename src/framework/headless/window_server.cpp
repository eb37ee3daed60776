#include "framework/headless/window_server.hpp"

#include <strings.h>

#include <cctype>
#include <chrono>
#include <future>

#include "framework/app.hpp"
#include "framework/call_body.hpp"
#include "framework/headless/bridge_script.hpp"
#include "framework/headless/headless_backend.hpp"
#include "framework/random_token.hpp"
#include "framework/scheme.hpp"
#include "platform/credentials/secret_text.hpp"
#include "platform/named_thread.hpp"

namespace qlm::fw::headless {
namespace {

constexpr std::string_view kIpcPrefix = "/__qlm/ipc/";
// An event stream whose page stops reading is dropped once this much waits for it.
constexpr std::size_t kMaxQueuedFrames = 1000;
constexpr std::size_t kMaxQueuedBytes = 4 * 1024 * 1024;

bool has_chunked_body(const httplib::Request& req) {
  std::string te = req.get_header_value("Transfer-Encoding");
  for (auto& c : te) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return te.find("chunked") != std::string::npos;
}

std::string cookie_value(const httplib::Request& req, std::string_view name) {
  const std::string header = req.get_header_value("Cookie");
  std::size_t pos = 0;
  while (pos < header.size()) {
    std::size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string_view part(header.data() + pos, end - pos);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    if (part.size() > name.size() && part.starts_with(name) && part[name.size()] == '=') {
      return std::string(part.substr(name.size() + 1));
    }
    pos = end + 1;
  }
  return {};
}

std::string sse_frame(std::string_view event, const Json& payload) {
  std::string frame = "event: ";
  frame += event;
  frame += "\ndata: ";
  frame += payload.dump();
  frame += "\n\n";
  return frame;
}

}  // namespace

WindowServer::WindowServer(App& app, HeadlessBackend& backend, WindowDecl decl)
    : app_(app), backend_(backend), decl_(std::move(decl)), token_(random_token_hex()) {
  state_.label = decl_.label;
  state_.width = decl_.width;
  state_.height = decl_.height;
  state_.visible = decl_.visible;
  state_.focused = decl_.visible && decl_.focus;
  // One logical pixel is one physical pixel here (scale factor 1).
  if (decl_.position) position_ = {static_cast<int>(decl_.position->x), static_cast<int>(decl_.position->y)};
}

void WindowServer::set_decl(WindowDecl decl) {
  decl_ = std::move(decl);
  std::lock_guard lock(state_mutex_);
  state_.label = decl_.label;
  state_.width = decl_.width;
  state_.height = decl_.height;
  state_.visible = decl_.visible;
  state_.focused = decl_.visible && decl_.focus;
  if (decl_.position) position_ = {static_cast<int>(decl_.position->x), static_cast<int>(decl_.position->y)};
}

WindowServer::~WindowServer() {
  stop();
  if (thread_.joinable()) thread_.join();
}

std::expected<void, std::string> WindowServer::start(int port) {
  routes();
  server_.set_payload_max_length(kMaxCallBody);
  server_.set_tcp_nodelay(true);
  server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
  const bool bound = port == 0 ? (port_ = server_.bind_to_any_port("127.0.0.1")) > 0
                               : (port_ = port, server_.bind_to_port("127.0.0.1", port));
  if (!bound) return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port));
  thread_ = std::thread([this] {
    platform::name_this_thread("qlm-host-" + decl_.label);
    server_.listen_after_bind();
    listen_ended_ = true;
  });
  // Until the listener runs, stop() could not end it; so a window is only handed out once it
  // serves.
  while (!server_.is_running()) {
    if (listen_ended_) return std::unexpected("cannot serve on 127.0.0.1:" + std::to_string(port_));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return {};
}

void WindowServer::stop() {
  {
    std::lock_guard lock(subscribers_mutex_);
    if (stopped_) return;
    stopped_ = true;
    for (auto& s : subscribers_) {
      std::lock_guard slock(s->mutex);
      s->closed = true;
      s->cv.notify_all();
    }
    subscribers_.clear();
  }
  server_.stop();
}

bool WindowServer::authorised(const httplib::Request& req) const {
  // The Host check keeps pages of other sites that resolve a name to 127.0.0.1 out.
  if (req.get_header_value("Host") != "127.0.0.1:" + std::to_string(port_)) return false;
  if (constant_time_equal(req.get_header_value("X-QLM-Token"), token_)) return true;
  if (constant_time_equal(cookie_value(req, "qlm_token"), token_)) return true;
  return req.method == "GET" && req.path == "/" && constant_time_equal(req.get_param_value("qlm_token"), token_);
}

void WindowServer::routes() {
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (authorised(req)) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    res.body.clear();
    return httplib::Server::HandlerResponse::Handled;
  });
  server_.Post(R"(/__qlm/ipc/.+)",
               [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                 // A request with neither a length nor chunks has no body (no arguments); the
                 // body is read here so that a chunked one has the same 4 MiB bound.
                 std::string body;
                 if (req.has_header("Content-Length") || has_chunked_body(req)) {
                   bool too_large = false;
                   const bool read = reader([&](const char* data, std::size_t length) {
                     if (body.size() + length > kMaxCallBody) {
                       too_large = true;
                       return false;
                     }
                     body.append(data, length);
                     return true;
                   });
                   if (too_large || res.status == 413) {
                     res.status = 413;
                     return;
                   }
                   if (!read) {
                     res.status = 400;
                     return;
                   }
                 }
                 serve_ipc(req, body, res);
                 platform::wipe_string(body);  // it may carry a password or a code
               });
  server_.Get("/__qlm/events", [this](const httplib::Request&, httplib::Response& res) { serve_events(res); });
  server_.Get("/__qlm/window", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(state().to_json().dump(), "application/json");
  });
  server_.Get("/__qlm/bridge.js", [this](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(bridge_script(decl_.label, token_), "text/javascript");
  });
  server_.Get("/__qlm/init.js", [this](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(decl_.init_script, "text/javascript");
  });
  // What a person does to a real window (its close button, dragging, focus), for tests.
  server_.Post(R"(/__qlm/window/[a-z]+)",
               [this](const httplib::Request& req, httplib::Response& res) { serve_window_action(req, res); });
  server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { serve_asset(req, res); });
}

void WindowServer::serve_ipc(const httplib::Request& req, const std::string& body, httplib::Response& res) {
  auto fail = [&](int status, const Json& value) {
    res.status = status;
    res.set_content(value.dump(), "application/json");
  };
  Invocation inv;
  inv.command = req.path.substr(kIpcPrefix.size());
  inv.window_label = decl_.label;
  if (auto read = read_call_body(inv, req.get_header_value("Content-Type"), body); !read) {
    return fail(400, Json(read.error()));
  }
  // A page of another origin holding the token still is not the application's own page.
  const std::string origin = req.get_header_value("Origin");
  const bool local = (origin.empty() || origin == this->origin()) &&
                     req.get_header_value("Sec-Fetch-Site") != "cross-site";
  auto answer = std::make_shared<std::promise<std::pair<bool, Json>>>();
  auto done = answer->get_future();
  inv.reply = std::make_shared<Reply>([answer](bool ok, Json value) { answer->set_value({ok, std::move(value)}); });
  app_.invoke_from_page(std::move(inv), local);
  auto [ok, value] = done.get();
  res.status = ok ? 200 : 400;
  res.set_header("Cache-Control", "no-store");
  res.set_content(value.dump(), "application/json");
}

void WindowServer::serve_events(httplib::Response& res) {
  auto sub = std::make_shared<Subscriber>();
  {
    std::lock_guard lock(subscribers_mutex_);
    if (stopped_) {
      res.status = 503;
      return;
    }
    subscribers_.push_back(sub);
  }
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [sub](std::size_t, httplib::DataSink& sink) {
        std::unique_lock lock(sub->mutex);
        if (sub->frames.empty() && !sub->closed) {
          sub->cv.wait_for(lock, std::chrono::seconds(10), [&] { return sub->closed || !sub->frames.empty(); });
        }
        if (sub->closed) return false;
        if (sub->frames.empty()) {
          lock.unlock();
          return sink.write(": keep-alive\n\n", 14);  // a closed page shows up as a failed write
        }
        std::string frame = std::move(sub->frames.front());
        sub->frames.pop_front();
        sub->queued_bytes -= frame.size();
        lock.unlock();
        return sink.write(frame.data(), frame.size());
      },
      [this, sub](bool) {
        std::lock_guard lock(subscribers_mutex_);
        std::erase(subscribers_, sub);
      });
}

void WindowServer::push_event(std::string_view event, const Json& payload) {
  const std::string frame = sse_frame(event, payload);
  std::size_t dropped = 0;
  {
    std::lock_guard lock(subscribers_mutex_);
    std::erase_if(subscribers_, [&](const std::shared_ptr<Subscriber>& s) {
      std::lock_guard slock(s->mutex);
      s->frames.push_back(frame);
      s->queued_bytes += frame.size();
      const bool over = s->frames.size() > kMaxQueuedFrames || s->queued_bytes > kMaxQueuedBytes;
      if (over) {
        // Its page stopped reading: end the stream rather than hold its events without bound.
        s->closed = true;
        s->frames.clear();
        s->queued_bytes = 0;
        ++dropped;
      }
      s->cv.notify_all();
      return over;
    });
  }
  if (dropped > 0) {
    app_.log("headless host: window " + decl_.label + " dropped an event stream that stopped reading");
  }
}

namespace {

// Both scripts go into the page before any of its own: the window's init script, then the bridge.
void insert_host_scripts(std::string& html, bool with_init) {
  std::string tags;
  if (with_init) tags += "<script src=\"/__qlm/init.js\"></script>";
  tags += "<script src=\"/__qlm/bridge.js\"></script>";
  auto head = html.find("<head>");
  html.insert(head == std::string::npos ? 0 : head + 6, tags);
}

}  // namespace

std::optional<LocalSchemePage> WindowServer::scheme_page() const {
  if (!decl_.url) return std::nullopt;
  auto page = local_scheme_page(*decl_.url);
  if (!page || !app_.schemes().contains(page->scheme)) return std::nullopt;
  return page;
}

void WindowServer::serve_scheme_page(const std::string& scheme, const httplib::Request& req, httplib::Response& res) {
  std::string path = req.target.substr(0, req.target.find('?'));
  if (path.empty()) path = "/";
  const auto q = req.target.find('?');
  const std::string query = q == std::string::npos ? "" : req.target.substr(q + 1);
  SchemeRequest request{decl_.label, req.method, path, query};
  SchemeResponse answer = app_.schemes().at(scheme)(app_, request);
  std::string type = answer.header("Content-Type");
  if (type.empty()) type = "application/octet-stream";
  for (auto& [name, value] : answer.headers) {
    if (strcasecmp(name.c_str(), "Content-Type") == 0) continue;
    // This host is the page's command channel: its own origin joins the policy's connect sources.
    if (name == "Content-Security-Policy") {
      const std::string directive = "connect-src";
      if (auto at = value.find(directive); at != std::string::npos) value.insert(at + directive.size(), " " + origin());
    }
    res.set_header(name, value);
  }
  res.status = answer.status;
  if (type.starts_with("text/html") && answer.status == 200) insert_host_scripts(answer.body, !decl_.init_script.empty());
  res.set_content(std::move(answer.body), type);
}

void WindowServer::serve_asset(const httplib::Request& req, httplib::Response& res) {
  const auto scheme = scheme_page();
  if (req.path == "/" && req.has_param("qlm_token")) {
    res.status = 303;
    res.set_header("Set-Cookie", "qlm_token=" + token_ + "; HttpOnly; SameSite=Strict; Path=/");
    res.set_header("Location", scheme ? scheme->path : "/" + decl_.page);
    return;
  }
  if (scheme) return serve_scheme_page(scheme->scheme, req, res);
  // The asset set decodes the path itself, so it gets the path as sent.
  std::string path = req.target.substr(0, req.target.find('?'));
  if (path == "/") path += decl_.page;
  auto asset = app_.context().assets->serve(path);
  if (!asset) {
    res.status = 404;
    return;
  }
  if (asset->content_type == "text/html") insert_host_scripts(asset->body, !decl_.init_script.empty());
  if (asset->csp) res.set_header("Content-Security-Policy", *asset->csp);
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(std::move(asset->body), asset->content_type);
}

WindowState WindowServer::state() const {
  std::lock_guard lock(state_mutex_);
  return state_;
}

WindowResult WindowServer::show() {
  std::lock_guard lock(state_mutex_);
  state_.visible = true;
  return {};
}

WindowResult WindowServer::focus() {
  bool changed;
  {
    std::lock_guard lock(state_mutex_);
    changed = !state_.focused;
    state_.focused = true;
  }
  if (changed) raise(WindowEvent::focus(true));
  return {};
}

WindowResult WindowServer::minimize() {
  PhysicalSize size;
  {
    std::lock_guard lock(state_mutex_);
    state_.minimized = true;
    state_.focused = false;
    size = {state_.width, state_.height};
  }
  raise(WindowEvent::resized_to(size));
  return {};
}

WindowResult WindowServer::unminimize() {
  std::lock_guard lock(state_mutex_);
  state_.minimized = false;
  return {};
}

WindowResult WindowServer::maximize() { return set_maximized(true); }

WindowResult WindowServer::unmaximize() { return set_maximized(false); }

WindowResult WindowServer::set_maximized(bool on) {
  Json size;
  {
    std::lock_guard lock(state_mutex_);
    state_.maximized = on;
    size = Json{{"width", state_.width}, {"height", state_.height}};
  }
  raise(WindowEvent::resized_to({size["width"].get<int>(), size["height"].get<int>()}));
  // The page learns of the change as it would from a real window's resize.
  push_event(kWindowResizedEvent, size);
  return {};
}

WindowResult WindowServer::set_zoom(double scale) {
  std::lock_guard lock(state_mutex_);
  state_.zoom = scale;
  return {};
}

WindowResult WindowServer::start_dragging() { return {}; }

WindowResult WindowServer::close() {
  take_down(true);
  return {};
}

WindowResult WindowServer::destroy() {
  take_down(false);
  return {};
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

WindowResult WindowServer::set_enabled(bool enabled) {
  std::lock_guard lock(state_mutex_);
  state_.enabled = enabled;
  return {};
}

WindowQuery<PhysicalPoint> WindowServer::outer_position() const {
  std::lock_guard lock(state_mutex_);
  return position_;
}

// No frame around the page here: the outer size is the inner one.
WindowQuery<PhysicalSize> WindowServer::outer_size() const { return inner_size(); }

WindowQuery<PhysicalSize> WindowServer::inner_size() const {
  std::lock_guard lock(state_mutex_);
  return PhysicalSize{state_.width, state_.height};
}

WindowQuery<double> WindowServer::scale_factor() const { return 1.0; }

WindowQuery<bool> WindowServer::is_minimized() const {
  std::lock_guard lock(state_mutex_);
  return state_.minimized;
}

WindowQuery<bool> WindowServer::is_maximized() const {
  std::lock_guard lock(state_mutex_);
  return state_.maximized;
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

void WindowServer::serve_window_action(const httplib::Request& req, httplib::Response& res) {
  const std::string action = req.path.substr(std::string_view("/__qlm/window/").size());
  const Json body = req.body.empty() ? Json::object() : Json::parse(req.body, nullptr, false);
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
    std::thread([self] { self->take_down(true); }).detach();
    return;
  }
  if (action == "focus") {
    (void)focus();
  } else if (action == "blur") {
    bool changed;
    {
      std::lock_guard lock(state_mutex_);
      changed = state_.focused;
      state_.focused = false;
    }
    if (changed) raise(WindowEvent::focus(false));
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
