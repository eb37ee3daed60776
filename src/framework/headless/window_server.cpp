#include "framework/headless/window_server.hpp"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <future>

#include "framework/app.hpp"
#include "framework/call_body.hpp"
#include "framework/elastic_pool.hpp"
#include "framework/headless/bridge_script.hpp"
#include "framework/headless/headless_backend.hpp"
#include "framework/headless/host_script.hpp"
#include "framework/random_token.hpp"
#include "framework/scheme.hpp"
#include "platform/credentials/secret_text.hpp"
#include "platform/json_read.hpp"
#include "platform/named_thread.hpp"

namespace qlm::fw::headless {
namespace {

constexpr std::string_view kIpcPrefix = "/__qlm/ipc/";
// An event stream whose page stops reading is dropped once this much waits for it.
constexpr std::size_t kMaxQueuedFrames = 1000;
constexpr std::size_t kMaxQueuedBytes = 4 * 1024 * 1024;
constexpr auto kOpenCodeLifetime = std::chrono::minutes(1);
// An idle event stream gets a comment this often; between frames its reader is looked at in
// slices this long, so a page that closed ends its stream at once, not at the next write.
constexpr auto kKeepAliveEvery = std::chrono::seconds(10);
constexpr auto kReaderCheckEvery = std::chrono::milliseconds(200);

// Waits until the stream has a frame to write, is closed, its reader has gone or the keep-alive
// is due. False when the stream is to end.
template <typename Subscriber>
bool wait_for_frame_while_read(Subscriber& sub, std::unique_lock<std::mutex>& lock, httplib::DataSink& sink) {
  const auto keep_alive_at = std::chrono::steady_clock::now() + kKeepAliveEvery;
  while (sub.frames.empty() && !sub.closed) {
    const auto left = keep_alive_at - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    if (sub.cv.wait_for(lock, std::min<std::chrono::steady_clock::duration>(left, kReaderCheckEvery),
                        [&] { return sub.closed || !sub.frames.empty(); }))
      break;
    lock.unlock();
    const bool read = !sink.is_writable || sink.is_writable();
    lock.lock();
    if (!read) return false;
  }
  return !sub.closed;
}

bool has_chunked_body(const httplib::Request& req) {
  std::string te = req.get_header_value("Transfer-Encoding");
  for (auto& c : te) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return te.find("chunked") != std::string::npos;
}

// Every body a route reads is bounded: commands by the call limit, the host's own posts by less.
constexpr std::size_t kMaxHostPostBody = 64 * 1024;
constexpr std::size_t kMaxLoads = 64;

// A body over its bound is still read to its end, up to this much, and dropped: a connection
// closed with bytes unread is reset, and the caller would lose the answer that says why.
constexpr std::uint64_t kMaxDroppedBody = 64ull * 1024 * 1024;

// The body of a POST, at most `limit` bytes, chunked or not; none when it is over (413) or broken
// (400), with the status set. A request with neither a length nor chunks has none.
std::optional<std::string> bounded_body(const httplib::Request& req, const httplib::ContentReader& reader,
                                        std::size_t limit, httplib::Response& res) {
  std::string body;
  const auto length = req.get_header_value("Content-Length");
  if (!length.empty() || has_chunked_body(req)) {
    const std::uint64_t declared = length.empty()       ? 0
                                   : length.size() > 12 ? UINT64_MAX
                                                        : std::stoull("0" + length);
    if (declared > kMaxDroppedBody) {  // too long even to read and drop
      res.status = 413;
      return std::nullopt;
    }
    bool too_large = declared > limit;
    std::uint64_t dropped = 0;
    const bool read = reader([&](const char* data, std::size_t n) {
      if (too_large || body.size() + n > limit) {
        too_large = true;
        dropped += n;
        return dropped <= kMaxDroppedBody;
      }
      body.append(data, n);
      return true;
    });
    if (too_large || res.status == 413) {
      res.status = 413;
      return std::nullopt;
    }
    if (!read) {
      res.status = 400;
      return std::nullopt;
    }
  }
  return body;
}

// Headers of every answer: nothing of it is read by or shown inside another origin's page.
void guard_answer(httplib::Response& res) {
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cross-Origin-Resource-Policy", "same-origin");
  res.set_header("X-Frame-Options", "DENY");
  res.set_header("Referrer-Policy", "no-referrer");
  if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
}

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
  res.set_content_provider(held->size(), type,
                           [held](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(held->data() + offset, length);
                           });
}

void send_as_is(httplib::Response& res, std::string_view stored, const std::string& type) {
  res.set_content_provider(stored.size(), type,
                           [stored](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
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
    : Window(std::move(decl)),
      app_(app),
      backend_(backend),
      token_(random_token_hex()),
      server_("qlm-" + decl_.label + "-") {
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

WindowServer::~WindowServer() { stop(); }

std::expected<void, std::string> WindowServer::start(int port) {
  routes();
  server_.set_payload_max_length(kMaxCallBody);
  if (auto started = server_.start(port); !started) return std::unexpected(started.error());
  port_ = server_.port();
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

bool WindowServer::to_own_host(const httplib::Request& req) const {
  // Keeps pages of other sites that resolve a name to 127.0.0.1 out.
  return req.get_header_value("Host") == "127.0.0.1:" + std::to_string(port_);
}

bool WindowServer::from_own_page(const httplib::Request& req) const {
  if (!to_own_host(req)) return false;
  // A browser names the page a request comes from; another page's, even another port's of this
  // host, is refused (a program names none).
  const std::string origin = req.get_header_value("Origin");
  if (!origin.empty() && origin != this->origin()) return false;
  const std::string site = req.get_header_value("Sec-Fetch-Site");
  return site.empty() || site == "same-origin" || site == "none";
}

bool WindowServer::has_token(const httplib::Request& req) const {
  return constant_time_equal(req.get_header_value("X-QLM-Token"), token_);
}

void WindowServer::routes() {
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    auto refuse = [&] {
      res.status = 403;
      res.body.clear();
      return httplib::Server::HandlerResponse::Handled;
    };
    if (!to_own_host(req)) return refuse();
    // A one-time address checks its navigation itself (one the main page offers comes from there).
    if (open_with_code(req, res)) return httplib::Server::HandlerResponse::Handled;
    if (!from_own_page(req)) return refuse();
    // The page and its assets are the interface's own, the same for everybody; its scripts
    // check their credential themselves. Everything else needs the token.
    const bool page_part =
        req.method == "GET" && (!req.path.starts_with("/__qlm/") || req.path == "/__qlm/bridge.js" ||
                                req.path == "/__qlm/init.js" || req.path == "/__qlm/question.css");
    if (page_part || has_token(req)) return httplib::Server::HandlerResponse::Unhandled;
    return refuse();
  });
  server_.set_post_routing_handler(
      [](const httplib::Request&, httplib::Response& res) { guard_answer(res); });
  server_.Post(R"(/__qlm/ipc/.+)", [this](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
    auto body = bounded_body(req, reader, kMaxCallBody, res);
    if (!body) {
      if (res.status == 413)
        res.set_content(Json("invalid args: the request body is over 4 MiB").dump(), "application/json");
      return;
    }
    serve_ipc(req, *body, res);
    platform::wipe_string(*body);  // it may carry a password or a code
  });
  server_.Get("/__qlm/events",
              [this](const httplib::Request&, httplib::Response& res) { serve_events(res, false); });
  // The page's host stream (the zoom; in the main page also the prompts and the other windows)
  // and the main page's answers (prompts, the other windows opened again).
  server_.Get("/__qlm/host",
              [this](const httplib::Request&, httplib::Response& res) { serve_events(res, true); });
  server_.Post(R"(/__qlm/(prompt|open)/[^/]+)", [this](const httplib::Request& req, httplib::Response& res,
                                                       const httplib::ContentReader& reader) {
    auto body = bounded_body(req, reader, kMaxHostPostBody, res);
    if (body) serve_host_post(req, *body, res);
  });
  server_.Get("/__qlm/window", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(state().to_json().dump(), "application/json");
  });
  server_.Get("/__qlm/bridge.js", [this](const httplib::Request& req, httplib::Response& res) {
    const bool granted = script_granted(req, PageScript::bridge);
    send_as_is(
        res,
        bridge_script(decl_.label, granted ? token_ : std::string(), page_path(),
                      question_ ? question_page_script() : std::string_view(), !decl_.init_script.empty()),
        "text/javascript");
  });
  // A reload's own load (the tab's token asks): only the init script is left to fetch.
  server_.Post("/__qlm/load", [this](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
    if (!bounded_body(req, reader, kMaxHostPostBody, res)) return;
    std::lock_guard lock(codes_mutex_);
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(loads_, [&](const auto& entry) { return entry.second.expiry <= now; });
    while (loads_.size() >= kMaxLoads) loads_.erase(loads_.begin());
    const std::string load = random_token_hex();
    loads_.emplace(load, PageLoad{now + kOpenCodeLifetime, true, false});
    res.set_content(Json{{"load", load}}.dump(), "application/json");
  });
  if (question_) {
    server_.Get("/__qlm/question.css", [](const httplib::Request&, httplib::Response& res) {
      send_as_is(res, question_page_css(), "text/css");
    });
    server_.Get("/__qlm/question", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(question_->shown().dump(), "application/json");
    });
    server_.Post("/__qlm/question", [this](const httplib::Request& req, httplib::Response& res,
                                           const httplib::ContentReader& reader) {
      auto body = bounded_body(req, reader, kMaxHostPostBody, res);
      if (!body) return;
      // Read as every other body from outside: a key given twice is no answer at all.
      const auto answer = platform::read_ordered_json(*body);
      res.status = !answer ? 400 : question_->answer(*answer) ? 204 : 409;
    });
  }
  server_.Get("/__qlm/init.js", [this](const httplib::Request& req, httplib::Response& res) {
    if (!script_granted(req, PageScript::init)) {
      res.status = 403;
      return;
    }
    send_as_is(res, decl_.init_script, "text/javascript");
  });
  server_.Post("/__qlm/scale", [this](const httplib::Request& req, httplib::Response& res,
                                      const httplib::ContentReader& reader) {
    auto body = bounded_body(req, reader, kMaxHostPostBody, res);
    if (body) serve_scale(*body, res);
  });
  // What a person does to a real window (its close button, dragging, focus), for tests and
  // scripts holding the window's token.
  server_.Post(R"(/__qlm/window/[a-z]+)", [this](const httplib::Request& req, httplib::Response& res,
                                                 const httplib::ContentReader& reader) {
    auto body = bounded_body(req, reader, kMaxHostPostBody, res);
    if (body) serve_window_action(req, *body, res);
  });
  server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    serve_asset(req, req.target.substr(0, req.target.find('?')), std::string(), res);
  });
}

void WindowServer::serve_ipc(const httplib::Request& req, const std::string& body, httplib::Response& res) {
  // Texts may quote what the page sent (a command name that is not UTF-8): such bytes are
  // answered replaced, never as a failed answer.
  const auto text_of = [](const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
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
  const bool local = from_own_page(req);
  auto answer = std::make_shared<std::promise<std::pair<bool, Json>>>();
  auto done = answer->get_future();
  inv.reply = std::make_shared<Reply>([answer](bool ok, Json value) {
    answer->set_value({ok, std::move(value)});
  });
  app_.invoke_from_page(std::move(inv), local);
  // A window that goes away stops waiting for its calls, so that its listener's threads end and
  // the window can be taken down; a call answered later finds nobody waiting.
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (closing_) {
      // The page may still show this answer (a browser tab outlives its window): it says why.
      res.status = 503;
      res.set_header("Cache-Control", "no-store");
      res.set_content(Json(std::string(kWindowGoneText)).dump(), "application/json");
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
    // Each stream holds a connection of the listener: past the bound the oldest of its kind ends
    // (the page the player looks at now is the newest), so pages opened again and again never take
    // every connection.
    const auto same_kind = [&](const std::shared_ptr<Subscriber>& s) { return s->host == host; };
    if (static_cast<std::size_t>(std::ranges::count_if(subscribers_, same_kind)) >= kMaxStreams) {
      const auto oldest = std::ranges::find_if(subscribers_, same_kind);
      {
        std::lock_guard slock((*oldest)->mutex);
        (*oldest)->closed = true;
        (*oldest)->cv.notify_all();
      }
      subscribers_.erase(oldest);
    }
    subscribers_.push_back(sub);
  }
  if (host) ++host_streams_;
  if (!host && page_streams_.fetch_add(1) == 0) backend_.page_connection_changed(decl_.label);
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [sub](std::size_t, httplib::DataSink& sink) {
        std::unique_lock lock(sub->mutex);
        if (!wait_for_frame_while_read(*sub, lock, sink)) return false;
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
        {
          std::lock_guard lock(subscribers_mutex_);
          std::erase(subscribers_, sub);
        }
        if (sub->host) --host_streams_;
        if (!sub->host && page_streams_.fetch_sub(1) == 1 && !closing_)
          backend_.page_connection_changed(decl_.label);
      });
}

void WindowServer::push_event(std::string_view event, const Json& payload) {
  push_frame(sse_frame(event, payload), false);
}

bool WindowServer::push_host(const HostFrame& frame) {
  return push_frame(sse_frame(frame.event, frame.payload), true) > 0;
}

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

std::string WindowServer::one_time_address(bool offered) {
  const std::string code = random_token_hex();
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(codes_mutex_);
    std::erase_if(open_codes_, [&](const auto& entry) { return entry.second.expiry <= now; });
    open_codes_.emplace(code, OpenCode{now + backend_.open_code_lifetime(), offered});
  }
  return origin() + "/?qlm_open=" + code;
}

std::string WindowServer::ready_address() {
  std::lock_guard lock(codes_mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (ready_code_.empty() || ready_expiry_ <= now) {
    ready_code_ = random_token_hex();
    ready_expiry_ = now + backend_.open_code_lifetime();
  }
  return origin() + "/?qlm_open=" + ready_code_;
}

std::optional<std::chrono::steady_clock::time_point> WindowServer::ready_expiry() {
  std::lock_guard lock(codes_mutex_);
  if (ready_code_.empty()) return std::nullopt;
  return ready_expiry_;
}

std::string WindowServer::page_path() const {
  const auto scheme = scheme_page();
  return scheme ? scheme->path : "/" + decl_.page;
}

bool WindowServer::open_with_code(const httplib::Request& req, httplib::Response& res) {
  if (req.method != "GET" || req.path != "/" || !req.has_param("qlm_open")) return false;
  // Only a navigation the player made (an address opened from outside any page) spends it: no
  // page, frame or script of another window can.
  const std::string site = req.get_header_value("Sec-Fetch-Site");
  const std::string dest = req.get_header_value("Sec-Fetch-Dest");
  const std::string origin = req.get_header_value("Origin");
  const bool to_document =
      (dest.empty() || dest == "document") && (origin.empty() || origin == this->origin());
  const bool navigation = (site.empty() || site == "none") && to_document;
  // An address the main page offers is opened from a link there: a top-level navigation of the
  // same site that the player's own click started.
  const bool from_offer = site == "same-site" && dest == "document" && origin.empty() &&
                          req.get_header_value("Sec-Fetch-Mode") == "navigate" &&
                          req.get_header_value("Sec-Fetch-User") == "?1";
  const std::string given = req.get_param_value("qlm_open");
  bool valid = false;
  bool was_ready = false;
  std::string load;
  if (navigation || from_offer) {
    std::lock_guard lock(codes_mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (navigation && !ready_code_.empty() && ready_expiry_ > now &&
        constant_time_equal(ready_code_, given)) {
      ready_code_.clear();  // once only
      valid = was_ready = true;
    }
    for (auto it = open_codes_.begin(); !valid && it != open_codes_.end(); ++it) {
      if (it->second.expiry > now && (navigation || it->second.offered) &&
          constant_time_equal(it->first, given)) {
        open_codes_.erase(it);  // once only
        valid = true;
      }
    }
    if (valid) {
      std::erase_if(loads_, [&](const auto& entry) { return entry.second.expiry <= now; });
      while (loads_.size() >= kMaxLoads) loads_.erase(loads_.begin());
      load = random_token_hex();
      loads_.emplace(load, PageLoad{now + kOpenCodeLifetime});
    }
  }
  if (!valid) {
    res.status = 403;
    res.body.clear();
    return true;
  }
  if (was_ready) backend_.ready_address_used(decl_.label);
  // The page is answered here, at this address: no redirect, so the key of its scripts reaches
  // nobody else, and the address it was opened with no longer opens it.
  const auto scheme = scheme_page();
  if (scheme) {
    serve_scheme_page(scheme->scheme, scheme->path, std::string(), load, res);
  } else {
    serve_asset(req, "/" + decl_.page, load, res);
  }
  return true;
}

bool WindowServer::script_granted(const httplib::Request& req, PageScript which) {
  if (has_token(req)) return true;
  const std::string load = req.get_param_value("load");
  if (load.empty()) return false;
  // Fetched by the page's own script tag, nothing else.
  const std::string site = req.get_header_value("Sec-Fetch-Site");
  const std::string dest = req.get_header_value("Sec-Fetch-Dest");
  if (!(site.empty() || site == "same-origin") || !(dest.empty() || dest == "script")) return false;
  std::lock_guard lock(codes_mutex_);
  const auto now = std::chrono::steady_clock::now();
  for (auto& [key, entry] : loads_) {
    if (entry.expiry <= now || !constant_time_equal(key, load)) continue;
    bool& taken = which == PageScript::bridge ? entry.bridge_taken : entry.init_taken;
    if (taken) return false;  // once per load
    taken = true;
    return true;
  }
  return false;
}

void WindowServer::serve_host_post(const httplib::Request& req, const std::string& body,
                                   httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  // Only the main window's page answers prompts and asks for the other windows.
  if (decl_.label != "main") {
    res.status = 404;
    return;
  }
  constexpr std::string_view prompt_path = "/__qlm/prompt/";
  constexpr std::string_view open_path = "/__qlm/open/";
  if (req.path.starts_with(prompt_path)) {
    const std::string id_text = req.path.substr(prompt_path.size());
    const bool digits =
        !id_text.empty() && id_text.size() <= 19 &&
        std::all_of(id_text.begin(), id_text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const Json answer = platform::read_ordered_json(body).value_or(Json(Json::value_t::discarded));
    const auto taken = digits ? backend_.answer_prompt(std::stoull(id_text), answer) : PagePrompts::Taken{};
    if (!taken.refused.empty()) {
      res.status = 422;
      res.set_content(Json{{"reason", taken.refused}}.dump(), "application/json");
      return;
    }
    res.status = taken.found ? 204 : 404;
    return;
  }
  // The host opens the window itself: its address never reaches this page.
  switch (backend_.open_window_again(req.path.substr(open_path.size()))) {
    case PagePresenter::Reopen::opened:
    case PagePresenter::Reopen::offered:
      res.status = 204;
      break;
    case PagePresenter::Reopen::shown:  // its page is open: nothing to open
      res.status = 409;
      break;
    case PagePresenter::Reopen::too_soon:
      res.status = 429;
      break;
    case PagePresenter::Reopen::none:
      res.status = 404;
      break;
  }
}

namespace {

// The host's scripts go into the page before any of its own: the window's init script, the bridge,
// then the host script.
void insert_host_scripts(std::string& html, bool with_init, const std::string& load) {
  const std::string key = load.empty() ? std::string() : "?load=" + load;
  std::string tags;
  if (with_init) tags += "<script src=\"/__qlm/init.js" + key + "\"></script>";
  tags += "<script src=\"/__qlm/bridge.js" + key + "\"></script>";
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

void WindowServer::serve_scheme_page(const std::string& scheme, std::string path, const std::string& query,
                                     const std::string& load, httplib::Response& res) {
  if (path.empty()) path = "/";
  SchemeRequest request{decl_.label, "GET", path, query};
  SchemeResponse answer = app_.schemes().at(scheme)(app_, request);
  std::string type = answer.header("Content-Type");
  if (type.empty()) type = "application/octet-stream";
  for (auto& [name, value] : answer.headers) {
    if (strcasecmp(name.c_str(), "Content-Type") == 0) continue;
    // This host is the page's command channel: its own origin joins the policy's connect sources.
    if (name == "Content-Security-Policy") {
      const std::string directive = "connect-src";
      if (auto at = value.find(directive); at != std::string::npos)
        value.insert(at + directive.size(), " " + origin());
    }
    res.set_header(name, value);
  }
  res.status = answer.status;
  if (type.starts_with("text/html") && answer.status == 200)
    insert_host_scripts(answer.body, !decl_.init_script.empty(), load);
  send_as_is(res, std::move(answer.body), type);
}

void WindowServer::serve_asset(const httplib::Request& req, std::string path, const std::string& load,
                               httplib::Response& res) {
  if (question_) {
    if (path != "/" && path != page_path()) {
      res.status = 404;
      return;
    }
    std::string html(question_page_html());
    insert_host_scripts(html, false, load);
    res.set_header("Content-Security-Policy", std::string(question_page_policy()));
    return send_as_is(res, std::move(html), "text/html");
  }
  if (const auto scheme = scheme_page()) {
    const auto q = req.target.find('?');
    return serve_scheme_page(scheme->scheme, path,
                             load.empty() && q != std::string::npos ? req.target.substr(q + 1) : "", load,
                             res);
  }
  // The asset set decodes the path itself, so it gets the path as sent.
  if (path == "/") path += decl_.page;
  const auto& assets = *app_.context().assets;
  auto asset = accepts_brotli(req.get_header_value("Accept-Encoding")) ? assets.serve_compressed(path)
                                                                       : assets.serve(path);
  if (!asset) {
    res.status = 404;
    return;
  }
  if (asset->csp) res.set_header("Content-Security-Policy", *asset->csp);
  // A page is never kept: it may carry the key of its load.
  if (asset->content_type != "text/html") res.set_header("Cache-Control", "no-cache");
  if (!asset->brotli.empty()) {
    res.set_header("Content-Encoding", "br");
    res.set_header("Vary", "Accept-Encoding");
    return send_as_is(res, asset->brotli, asset->content_type);
  }
  if (asset->content_type == "text/html") insert_host_scripts(asset->body, !decl_.init_script.empty(), load);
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
