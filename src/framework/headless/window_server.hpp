#pragma once
// One headless window: its listener, token, window model and event streams. Its rooms:
// window_server.cpp (the listener, its routes and the checks of every request, command calls and
// the main page's answers), window_page.cpp (the page, a private scheme's pages and the assets),
// window_actions.cpp (what is done to the window, by the core or its page), with its streams in
// event_streams, its one-time addresses and page loads in open_codes and bodies read by
// request_body.
#include <atomic>
#include <chrono>
#include <optional>
#include <memory>
#include <string>

#include <httplib.h>

#include "framework/headless/event_streams.hpp"
#include "framework/headless/host_listener.hpp"
#include "framework/headless/open_codes.hpp"
#include "framework/headless/page_prompts.hpp"
#include "framework/headless/question_page.hpp"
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
  [[nodiscard]] std::expected<void, std::string> start(int port);
  void stop();

  int port() const { return port_; }
  const std::string& token() const { return token_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void push_event(std::string_view event, const Json& payload);
  // A frame of the host stream (the main page's prompts, windows and zoom); false when no page
  // reads that stream.
  bool push_host(const HostFrame& frame);
  // An address that opens this window's page once, within a minute, without its token.
  // `offered`: it is shown in the main page for the player to open from there (a link of the
  // page, not the address bar), when the system could not open it.
  std::string one_time_address(bool offered = false);
  // The address of the ready file (and the terminal): it opens the page once, within a minute;
  // once used or past its minute, the next one takes its place (the backend is told of a used
  // one, to show the next; it renews them past their minute).
  std::string ready_address();
  // When the ready file's address stops opening the page (none while no address stands).
  std::optional<std::chrono::steady_clock::time_point> ready_expiry();
  // Events streams of each kind one window serves at once; a further one ends the oldest.
  static constexpr std::size_t kMaxStreams = EventStreams::kMaxStreams;
  // Whether the window's own page (or a script with its token) reads its events now.
  bool page_connected() const { return streams_.page_streams() > 0; }
  // Whether a page reads its host stream now.
  bool host_connected() const { return streams_.host_streams() > 0; }

  [[nodiscard]] WindowResult set_zoom(double scale) override;
  [[nodiscard]] WindowResult set_enabled(bool enabled) override;
  [[nodiscard]] WindowQuery<double> scale_factor() const override;

  // The declaration of a window whose listener was started before the window was declared.
  void set_decl(WindowDecl decl);
  // Makes this the window of a question of the core (before start()): its page shows it.
  void set_question(std::shared_ptr<HostQuestion> question) { question_ = std::move(question); }

 private:
  [[nodiscard]] WindowResult act(WindowAction action) override;
  [[nodiscard]] WindowQuery<WindowGeometry> geometry() const override;
  void routes();
  // The declaration's visibility and focus in the kept state.
  void seed_state();
  void set_focused(bool on);
  void set_minimized(bool on);
  void set_maximized(bool on);
  // The request comes from this window's own page or from a program, never from another page:
  // its Host is the listener's own and its fetch metadata (Origin, Sec-Fetch-Site) say so.
  bool from_own_page(const httplib::Request& req) const;
  // Its Host is the listener's own.
  bool to_own_host(const httplib::Request& req) const;
  bool has_token(const httplib::Request& req) const;
  void serve_ipc(const httplib::Request& req, const std::string& body, httplib::Response& res);
  void serve_events(httplib::Response& res, bool host);
  std::size_t push_frame(const std::string& frame, bool host);
  // A new key for a reload's own load (the tab's token asks): only its init script is left.
  void serve_load(httplib::Response& res);
  // GET /?qlm_open=CODE, a navigation from outside any page: the page itself, whose host scripts
  // carry a key for one load of each (false: not such a request).
  bool open_with_code(const httplib::Request& req, httplib::Response& res);
  // A script of the page with a credential: the token in the header or the key of its load.
  bool script_granted(const httplib::Request& req, OpenCodes::Script which);
  void serve_host_post(const httplib::Request& req, const std::string& body, httplib::Response& res);
  // The window's page or one of its assets at `path`; `load`: the key its host scripts carry.
  void serve_asset(const httplib::Request& req, std::string path, const std::string& load,
                   httplib::Response& res);
  void serve_scheme_page(const std::string& scheme, std::string path, const std::string& query,
                         const std::string& load, httplib::Response& res);
  void serve_window_action(const httplib::Request& req, const std::string& body, httplib::Response& res);
  // The page's device pixel ratio, as its host script reads it.
  void serve_scale(const std::string& body, httplib::Response& res);
  // The page's own path (what the history keeps in place of the one-time address).
  std::string page_path() const;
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
  HostListener server_;
  PhysicalPoint position_;            // guarded by state_mutex_
  std::atomic<bool> closing_{false};  // raised by stop(): calls still out stop waiting
  EventStreams streams_;
  OpenCodes codes_;
  std::shared_ptr<HostQuestion> question_;
  std::optional<double> scale_;  // the page's own, once it said; guarded by state_mutex_
};

}  // namespace qlm::fw::headless
