#include "framework/headless/window_server.hpp"

#include <algorithm>
#include <chrono>
#include <future>

#include "framework/app.hpp"
#include "framework/call_body.hpp"
#include "framework/elastic_pool.hpp"
#include "framework/headless/answer_bytes.hpp"
#include "framework/headless/bridge_script.hpp"
#include "framework/headless/headless_backend.hpp"
#include "framework/headless/host_script.hpp"
#include "framework/headless/request_body.hpp"
#include "framework/random_token.hpp"
#include "platform/credentials/secret_text.hpp"
#include "platform/json_read.hpp"

namespace qlm::fw::headless {
namespace {

constexpr std::string_view kIpcPrefix = "/__qlm/ipc/";
// Every body a route reads is bounded: commands by the call limit, the host's own posts by less.
constexpr std::size_t kMaxHostPostBody = 64 * 1024;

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
  if (!streams_.stop()) return;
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
    const bool granted = script_granted(req, OpenCodes::Script::bridge);
    send_as_is(
        res,
        bridge_script(decl_.label, granted ? token_ : std::string(), page_path(),
                      question_ ? question_page_script() : std::string_view(), !decl_.init_script.empty()),
        "text/javascript");
  });
  // A reload's own load (the tab's token asks): only the init script is left to fetch.
  server_.Post("/__qlm/load", [this](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
    if (bounded_body(req, reader, kMaxHostPostBody, res)) serve_load(res);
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
    if (!script_granted(req, OpenCodes::Script::init)) {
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
  std::deque<std::string> first;
  if (host) {
    // A page that connects learns the zoom and everything that still waits for it.
    first.push_back(sse_frame("zoom", Json{{"zoom", state().zoom}}));
    if (decl_.label == "main")
      for (const auto& f : backend_.host_frames()) first.push_back(sse_frame(f.event, f.payload));
  }
  streams_.serve(
      res, host, std::move(first), [this] { backend_.page_connection_changed(decl_.label); }, closing_);
}

void WindowServer::push_event(std::string_view event, const Json& payload) {
  push_frame(sse_frame(event, payload), false);
}

bool WindowServer::push_host(const HostFrame& frame) {
  return push_frame(sse_frame(frame.event, frame.payload), true) > 0;
}

std::size_t WindowServer::push_frame(const std::string& frame, bool host) {
  const auto pushed = streams_.push(frame, host);
  if (pushed.dropped > 0) {
    app_.log("headless host: window " + decl_.label + " dropped an event stream that stopped reading");
  }
  return pushed.reached;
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

}  // namespace qlm::fw::headless
