#pragma once
// A real application on the headless backend, running its event loop on its own thread, with a
// command table of the test's choosing and the real application context.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "framework/app.hpp"
#include "framework/dispatcher.hpp"
#include "framework/headless/headless_backend.hpp"
#include "framework/headless/window_server.hpp"
#include "framework/plugins/builtin_plugins.hpp"
#include "support/reply_fit.hpp"
#include "ui/app_context.hpp"

namespace qlm::test {

inline ui::ContextSettings test_context_settings() {
  ui::ContextSettings s;
  s.update_host = "updates.invalid";
  s.updater_pubkey = "key";
  s.opener = {"quillmor.test", "https://chat.test", "11", {"21", "22"}, "https://chat.test/invite", "code"};
  return s;
}

class HostedApp {
 public:
  // `configure` adds to the builder what the test needs beyond the table (private schemes).
  explicit HostedApp(std::vector<fw::CommandDecl> table, fw::headless::HeadlessOptions options = {},
                     fw::SetupFn extra_setup = nullptr, std::function<void(fw::Builder&)> configure = nullptr,
                     ui::ContextSettings settings = test_context_settings())
      : dispatcher_(std::make_shared<fw::Dispatcher>(std::move(table))) {
    fw::Builder builder;
    if (configure) configure(builder);
    builder.plugin(std::make_unique<fw::OpenerPlugin>())
        .setup([this, extra_setup](fw::App& app) -> std::expected<void, std::string> {
          main_thread_ = std::this_thread::get_id();
          auto fail = [this](std::string why) -> std::expected<void, std::string> {
            ready_.set_value(why);
            return std::unexpected(why);
          };
          if (extra_setup) {
            if (auto r = extra_setup(app); !r) return fail(r.error());
          }
          auto w = app.create_window(*app.context().window_decl("main"));
          if (!w) return fail(w.error());
          ready_.set_value("");
          return {};
        })
        .invoke_handler([d = dispatcher_](fw::Invocation inv) { return d->dispatch(std::move(inv)); });
    auto built = builder.build(ui::build_app_context(settings),
                               std::make_unique<fw::headless::HeadlessBackend>(std::move(options)));
    app_ = std::move(*built);
    thread_ = std::thread([this] {
      exit_code_ = app_->run([](fw::App&, fw::RunEvent&) {});
      ended_.store(true);
    });
    const std::string failure = ready_.get_future().get();
    if (!failure.empty()) {
      thread_.join();
      throw std::runtime_error("the hosted app did not start: " + failure);
    }
  }
  ~HostedApp() {
    app_->request_exit(0);
    thread_.join();
  }

  fw::App& app() { return *app_; }
  // Whether the event loop has ended (the application exited) within `limit`.
  bool ended_within(std::chrono::milliseconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ended_.load()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  std::thread::id main_thread() const { return main_thread_; }
  std::shared_ptr<fw::Window> main_window() { return app_->window("main"); }
  int port() { return window_server()->port(); }
  const std::string& token() { return window_server()->token(); }
  // The main window's one-time address of the ready file (its path and query).
  std::string open_target() {
    const std::string address = window_server()->ready_address();
    return address.substr(address.find('/', std::string_view("http://").size()));
  }
  fw::headless::WindowServer* window_server() {
    return dynamic_cast<fw::headless::WindowServer*>(app_->window("main").get());
  }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", port());
    c.set_read_timeout(30, 0);
    return c;
  }
  // Calls a command as the main window's page would, returning (status, body JSON). An answer
  // that does not have the shape the command declares, or a coded refusal it does not declare
  // among its failures, fails the test.
  std::pair<int, fw::Json> call(const std::string& command, const std::string& body = "{}") {
    auto [status, text] = call_raw(command, body);
    fw::Json answer = text.empty() ? fw::Json(nullptr) : fw::Json::parse(text, nullptr, false);
    const fw::CommandDecl* decl = dispatcher_->find(command);
    if (status == 200 && decl && !decl->reply.is_null())
      if (auto bad = reply_mismatch(decl->reply, answer)) ADD_FAILURE() << command << " " << *bad;
    if (status == 400 && decl) {
      const auto declared = decl->failures_declared ? std::optional(decl->failures) : std::nullopt;
      if (auto bad = failure_mismatch(declared, answer)) ADD_FAILURE() << command << " " << *bad;
    }
    return {status, std::move(answer)};
  }
  // Reads the window's event stream until `event` arrives, calling `trigger` until then (the
  // stream subscribes only once it starts); returns what was read.
  std::string read_events_until(const std::string& event, const std::function<void()>& trigger) {
    std::promise<std::string> got;
    const std::string marker = "event: " + event + "\n";
    std::thread reader([&] {
      auto c = client();
      std::string buffer;
      bool done = false;
      c.Get("/__qlm/events", {{"X-QLM-Token", token()}}, [&](const char* data, size_t len) {
        buffer.append(data, len);
        const auto at = buffer.find(marker);
        if (!done && at != std::string::npos && buffer.find("\n\n", at) != std::string::npos) {
          done = true;
          got.set_value(buffer);
          return false;
        }
        return true;
      });
      if (!done) got.set_value(buffer);
    });
    auto frames = got.get_future();
    while (frames.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) trigger();
    reader.join();
    return frames.get();
  }
  // The frame of `event` and what follows it, from read_events_until.
  std::string event_frame(const std::string& event, const std::function<void()>& trigger) {
    const std::string text = read_events_until(event, trigger);
    const auto at = text.find("event: " + event + "\n");
    return at == std::string::npos ? std::string() : text.substr(at);
  }
  // The same, returning the answer's bytes as the page receives them.
  std::pair<int, std::string> call_raw(const std::string& command, const std::string& body = "{}") {
    auto c = client();
    auto res =
        c.Post(("/__qlm/ipc/" + command).c_str(), {{"X-QLM-Token", token()}}, body, "application/json");
    if (!res) return {0, ""};
    return {res->status, res->body};
  }

 private:
  std::shared_ptr<fw::Dispatcher> dispatcher_;
  std::unique_ptr<fw::App> app_;
  std::promise<std::string> ready_;  // empty: started
  std::thread::id main_thread_;
  std::thread thread_;
  int exit_code_ = -1;
  std::atomic<bool> ended_{false};
};

}  // namespace qlm::test
