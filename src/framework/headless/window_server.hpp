#pragma once
// One headless window: its listener, token, window model and event subscribers.
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "framework/headless/page_prompts.hpp"
#include "framework/window.hpp"

namespace qlm::fw {
class App;
}

namespace qlm::fw::headless {

class HeadlessBackend;

class WindowServer final : public Window, public std::enable_shared_from_this<WindowServer> {
 public:
  WindowServer(App& app, HeadlessBackend& backend, WindowDecl decl);
  ~WindowServer() override;

  // Binds 127.0.0.1:port (0: any free port) and starts serving.
  std::expected<void, std::string> start(int port);
  void stop();

  int port() const { return port_; }
  const std::string& token() const { return token_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void push_event(std::string_view event, const Json& payload);
  // A frame of the host stream (the main page's prompts, windows and zoom); false when no page
  // reads that stream.
  bool push_host(const HostFrame& frame);
  // An address that opens this window's page once, within a minute, without its token.
  std::string one_time_address();

  WindowResult set_zoom(double scale) override;
  WindowResult set_enabled(bool enabled) override;
  WindowQuery<double> scale_factor() const override;

  // The declaration of a window whose listener was started before the window was declared.
  void set_decl(WindowDecl decl);

 private:
  struct Subscriber {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::string> frames;
    std::size_t queued_bytes = 0;
    bool closed = false;
    bool host = false;  // reads the host stream, not the window's events
  };

  WindowResult act(WindowAction action) override;
  WindowQuery<WindowGeometry> geometry() const override;
  void routes();
  // The declaration's visibility and focus in the kept state.
  void seed_state();
  void set_focused(bool on);
  void set_minimized(bool on);
  void set_maximized(bool on);
  bool authorised(const httplib::Request& req) const;
  void serve_ipc(const httplib::Request& req, const std::string& body, httplib::Response& res);
  void serve_events(httplib::Response& res, bool host);
  std::size_t push_frame(const std::string& frame, bool host);
  // GET /?qlm_open=CODE: the one-time address sets the cookie as the token does.
  bool open_with_code(const httplib::Request& req, httplib::Response& res);
  void serve_host_post(const httplib::Request& req, httplib::Response& res);
  void serve_asset(const httplib::Request& req, httplib::Response& res);
  void serve_scheme_page(const std::string& scheme, const httplib::Request& req, httplib::Response& res);
  void serve_window_action(const httplib::Request& req, httplib::Response& res);
  // Raises the event to the window's handlers on the main thread.
  void raise(WindowEvent event);
  // The localhost-form page this window shows, when it is a private scheme's.
  std::optional<LocalSchemePage> scheme_page() const;
  // Takes the window away; `asked`: as its close button would (a close request first).
  void take_down(bool asked);

  App& app_;
  HeadlessBackend& backend_;
  std::string token_;
  int port_ = 0;
  httplib::Server server_;
  std::thread thread_;
  std::atomic<bool> listen_ended_{false};
  PhysicalPoint position_;  // guarded by state_mutex_
  std::atomic<bool> closing_{false};  // raised by stop(): calls still out stop waiting
  std::mutex subscribers_mutex_;
  std::vector<std::shared_ptr<Subscriber>> subscribers_;
  bool stopped_ = false;
  std::mutex codes_mutex_;
  std::map<std::string, std::chrono::steady_clock::time_point> open_codes_;  // code -> expiry
};

}  // namespace qlm::fw::headless
