#include "framework/headless/window_server.hpp"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>

#include "framework/app.hpp"
#include "framework/call_body.hpp"
#include "platform/json_read.hpp"
#include "framework/elastic_pool.hpp"
#include "framework/headless/bridge_script.hpp"
#include "framework/headless/headless_backend.hpp"
#include "framework/headless/host_script.hpp"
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
constexpr auto kOpenCodeLifetime = std::chrono::minutes(1);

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

// The listener's connections: a thread for each open one (up to the bound, then they queue), none
// once they are gone. Accepted connections still queued at the end are served, so each is closed.
class ConnectionQueue final : public httplib::TaskQueue {
 public:
  explicit ConnectionQueue(const std::string& label)
      : pool_({"qlm-" + label + "-", kMaxConnections, std::chrono::milliseconds(2000), ElasticPool::AtShutdown::run}) {}
  void enqueue(std::function<void()> fn) override { pool_.post(std::move(fn)); }
  void shutdown() override { pool_.shutdown(); }

 private:
  static constexpr unsigned kMaxConnections = 32;
  ElasticPool pool_;
};

// Whether an Accept-Encoding header takes Brotli ("br", not "br;q=0").
bool accepts_brotli(std::string_view header) {
  while (!header.empty()) {
    auto comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    const auto semi = item.find(';');
    std::string_view token = item.substr(0, semi);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    if (token != "br") continue;
    if (semi == std::string_view::npos) return true;
    std::string_view q = item.substr(semi + 1);
    while (!q.empty() && q.front() == ' ') q.remove_prefix(1);
    return !(q.starts_with("q=0") && q.find_first_not_of("0.", 2) == std::string_view::npos);
  }
  return false;
}

// Bytes answered as they are: a body of known length goes out without the listener compressing it
// again (it would compress every answer anew, the largest script for seconds). Not for a command's
// answer: a body of known length is dropped once the listener stops, and a command may close its
// own window.
void send_as_is(httplib::Response& res, std::string body, const std::string& type) {
  if (body.empty()) return res.set_content(std::string(), type);  // nothing to compress
  auto held = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(held->size(), type, [held](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    return sink.write(held->data() + offset, length);
  });
}

void send_as_is(httplib::Response& res, std::string_view stored, const std::string& type) {
  res.set_content_provider(stored.size(), type, [stored](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    return sink.write(stored.data() + offset, length);
  });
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
    : Window(std::move(decl)), app_(app), backend_(backend), token_(random_token_hex()) {
  seed_state();
}

void WindowServer::set_decl(WindowDecl decl) {
  decl_ = std::move(decl);
  seed_state();
}

void WindowServer::seed_state() {
  std::lock_guard lock(state_mutex_);
  state_.label = decl_.label;
  state_.width = decl_.width;
  state_.height = decl_.height;
  state_.visible = decl_.visible;
  state_.focused = decl_.visible && decl_.focus;
  // One logical pixel is one physical pixel here (scale factor 1).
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
  server_.new_task_queue = [label = decl_.label] { return new ConnectionQueue(label); };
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
  closing_ = true;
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
  // The cookie named after the port: one browser holds the pages of several windows (or
  // launchers) at once, and their plain cookies overwrite one another across ports.
  if (constant_time_equal(cookie_value(req, "qlm_token_" + std::to_string(port_)), token_)) return true;
  return req.method == "GET" && req.path == "/" && constant_time_equal(req.get_param_value("qlm_token"), token_);
}

void WindowServer::routes() {
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (open_with_code(req, res)) return httplib::Server::HandlerResponse::Handled;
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
                     res.set_content(Json("invalid args: the request body is over 4 MiB").dump(), "application/json");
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
  server_.Get("/__qlm/events", [this](const httplib::Request&, httplib::Response& res) { serve_events(res, false); });
  // The page's host stream (the zoom; in the main page also the prompts and the other windows)
  // and the main page's answers (prompts, the other windows' addresses).
  server_.Get("/__qlm/host", [this](const httplib::Request&, httplib::Response& res) { serve_events(res, true); });
  server_.Get("/__qlm/host.js", [this](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(host_script(), "text/javascript");
  });
  server_.Post(R"(/__qlm/(prompt|open)/[^/]+)",
               [this](const httplib::Request& req, httplib::Response& res) { serve_host_post(req, res); });
  server_.Get("/__qlm/window", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(state().to_json().dump(), "application/json");
  });
  server_.Get("/__qlm/bridge.js", [this](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    send_as_is(res, bridge_script(decl_.label, token_), "text/javascript");
  });
  server_.Get("/__qlm/init.js", [this](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    send_as_is(res, decl_.init_script, "text/javascript");
  });
  // What a person does to a real window (its close button, dragging, focus), for tests.
  server_.Post(R"(/__qlm/window/[a-z]+)",
               [this](const httplib::Request& req, httplib::Response& res) { serve_window_action(req, res); });
  server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { serve_asset(req, res); });
}

void WindowServer::serve_ipc(const httplib::Request& req, const std::string& body, httplib::Response& res) {
  // Texts may quote what the page sent (a command name that is not UTF-8): such bytes are
  // answered replaced, never as a failed answer.
  const auto text_of = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
  auto fail = [&](int status, const Json& value) {
    res.status = status;
    res.set_content(text_of(value), "application/json");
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
  // A window that goes away stops waiting for its calls, so that its listener's threads end and
  // the window can be taken down; a call answered later finds nobody waiting.
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (closing_) {
      res.status = 503;
      res.set_header("Cache-Control", "no-store");
      return;
    }
  }
  auto [ok, value] = done.get();
  res.status = ok ? 200 : 400;
  res.set_header("Cache-Control", "no-store");
  res.set_content(text_of(value), "application/json");
}

void WindowServer::serve_events(httplib::Response& res, bool host) {
  auto sub = std::make_shared<Subscriber>();
  sub->host = host;
  if (host) {
    // A page that connects learns the zoom and everything that still waits for it.
    sub->frames.push_back(sse_frame("zoom", Json{{"zoom", state().zoom}}));
    if (decl_.label == "main")
      for (const auto& f : backend_.host_frames()) sub->frames.push_back(sse_frame(f.event, f.payload));
    for (const auto& f : sub->frames) sub->queued_bytes += f.size();
  }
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

void WindowServer::push_event(std::string_view event, const Json& payload) { push_frame(sse_frame(event, payload), false); }

bool WindowServer::push_host(const HostFrame& frame) { return push_frame(sse_frame(frame.event, frame.payload), true) > 0; }

std::size_t WindowServer::push_frame(const std::string& frame, bool host) {
  std::size_t dropped = 0;
  std::size_t reached = 0;
  {
    std::lock_guard lock(subscribers_mutex_);
    std::erase_if(subscribers_, [&](const std::shared_ptr<Subscriber>& s) {
      if (s->host != host) return false;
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
      } else {
        ++reached;
      }
      s->cv.notify_all();
      return over;
    });
  }
  if (dropped > 0) {
    app_.log("headless host: window " + decl_.label + " dropped an event stream that stopped reading");
  }
  return reached;
}

std::string WindowServer::one_time_address() {
  const std::string code = random_token_hex();
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(codes_mutex_);
    std::erase_if(open_codes_, [&](const auto& entry) { return entry.second <= now; });
    open_codes_.emplace(code, now + kOpenCodeLifetime);
  }
  return origin() + "/?qlm_open=" + code;
}

bool WindowServer::open_with_code(const httplib::Request& req, httplib::Response& res) {
  if (req.method != "GET" || req.path != "/" || !req.has_param("qlm_open")) return false;
  if (req.get_header_value("Host") != "127.0.0.1:" + std::to_string(port_)) return false;
  const std::string given = req.get_param_value("qlm_open");
  bool valid = false;
  {
    std::lock_guard lock(codes_mutex_);
    const auto now = std::chrono::steady_clock::now();
    for (auto it = open_codes_.begin(); it != open_codes_.end(); ++it) {
      if (it->second > now && constant_time_equal(it->first, given)) {
        open_codes_.erase(it);  // once only
        valid = true;
        break;
      }
    }
  }
  if (!valid) return false;
  // Only the cookie of this port: the plain one of the page that opened it stays as it is.
  res.status = 303;
  res.set_header("Set-Cookie", "qlm_token_" + std::to_string(port_) + "=" + token_ + "; HttpOnly; SameSite=Strict; Path=/");
  const auto scheme = scheme_page();
  res.set_header("Location", scheme ? scheme->path : "/" + decl_.page);
  return true;
}

void WindowServer::serve_host_post(const httplib::Request& req, httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  // Only the window's own page answers for it, as with its commands.
  const std::string origin = req.get_header_value("Origin");
  if ((!origin.empty() && origin != this->origin()) || req.get_header_value("Sec-Fetch-Site") == "cross-site" ||
      decl_.label != "main") {
    res.status = 404;
    return;
  }
  constexpr std::string_view prompt_path = "/__qlm/prompt/";
  constexpr std::string_view open_path = "/__qlm/open/";
  if (req.path.starts_with(prompt_path)) {
    const std::string id_text = req.path.substr(prompt_path.size());
    const bool digits = !id_text.empty() && id_text.size() <= 19 &&
                        std::all_of(id_text.begin(), id_text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const Json answer = platform::read_ordered_json(req.body).value_or(Json(Json::value_t::discarded));
    res.status = digits && backend_.answer_prompt(std::stoull(id_text), answer) ? 204 : 404;
    return;
  }
  const auto address = backend_.window_address(req.path.substr(open_path.size()));
  if (!address) {
    res.status = 404;
    return;
  }
  res.set_content(Json{{"url", *address}}.dump(), "application/json");
}

namespace {

// The host's scripts go into the page before any of its own: the window's init script, the bridge,
// then the host script.
void insert_host_scripts(std::string& html, bool with_init) {
  std::string tags;
  if (with_init) tags += "<script src=\"/__qlm/init.js\"></script>";
  tags += "<script src=\"/__qlm/bridge.js\"></script><script src=\"/__qlm/host.js\"></script>";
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
  send_as_is(res, std::move(answer.body), type);
}

void WindowServer::serve_asset(const httplib::Request& req, httplib::Response& res) {
  const auto scheme = scheme_page();
  if (req.path == "/" && req.has_param("qlm_token")) {
    res.status = 303;
    res.set_header("Set-Cookie", "qlm_token=" + token_ + "; HttpOnly; SameSite=Strict; Path=/");
    res.set_header("Set-Cookie", "qlm_token_" + std::to_string(port_) + "=" + token_ + "; HttpOnly; SameSite=Strict; Path=/");
    res.set_header("Location", scheme ? scheme->path : "/" + decl_.page);
    return;
  }
  if (scheme) return serve_scheme_page(scheme->scheme, req, res);
  // The asset set decodes the path itself, so it gets the path as sent.
  std::string path = req.target.substr(0, req.target.find('?'));
  if (path == "/") path += decl_.page;
  const auto& assets = *app_.context().assets;
  auto asset = accepts_brotli(req.get_header_value("Accept-Encoding")) ? assets.serve_compressed(path) : assets.serve(path);
  if (!asset) {
    res.status = 404;
    return;
  }
  if (asset->csp) res.set_header("Content-Security-Policy", *asset->csp);
  res.set_header("X-Content-Type-Options", "nosniff");
  if (!asset->brotli.empty()) {
    res.set_header("Content-Encoding", "br");
    res.set_header("Vary", "Accept-Encoding");
    return send_as_is(res, asset->brotli, asset->content_type);
  }
  if (asset->content_type == "text/html") insert_host_scripts(asset->body, !decl_.init_script.empty());
  send_as_is(res, std::move(asset->body), asset->content_type);
}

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

// No frame around the page here: the outer size is the inner one.
WindowQuery<WindowGeometry> WindowServer::geometry() const {
  std::lock_guard lock(state_mutex_);
  const PhysicalSize size{state_.width, state_.height};
  return WindowGeometry{position_, size, size};
}

WindowQuery<double> WindowServer::scale_factor() const { return 1.0; }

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
  const Json body = req.body.empty() ? Json::object()
                                     : platform::read_ordered_json(req.body).value_or(Json(Json::value_t::discarded));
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
