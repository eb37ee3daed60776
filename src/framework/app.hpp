#pragma once
// The application: builder, handle and the command channel shared by every backend.
#include <atomic>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/app_link.hpp"
#include "framework/backend.hpp"
#include "framework/context.hpp"
#include "framework/invocation.hpp"
#include "framework/plugin.hpp"
#include "framework/run_event.hpp"
#include "framework/scheme.hpp"
#include "framework/states.hpp"
#include "framework/task_runtime.hpp"

namespace qlm::fw {

using InvokeHandler = std::function<bool(Invocation)>;
using SetupFn = std::function<std::expected<void, std::string>(App&)>;
using RunEventFn = std::function<void(App&, RunEvent&)>;
using LogSink = std::function<void(std::string_view)>;

// Hands closures to the main thread from threads that may outlive the application (timers,
// detached releases): once the event loop has ended, posts are dropped.
class MainPoster {
 public:
  explicit MainPoster(App* app) : link_(app) {}
  // False when the loop has ended (the closure is dropped).
  bool post(std::function<void()> fn);
  void close() { link_.close(); }

 private:
  AppLink link_;
};

class App {
 public:
  App(AppContext context, std::unique_ptr<Backend> backend, std::vector<std::unique_ptr<Plugin>> plugins,
      SetupFn setup, std::map<std::string, SchemeHandler> schemes, InvokeHandler invoke);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the event loop on the calling (main) thread until the application exits; returns the
  // exit code.
  int run(RunEventFn on_run_event);

  const AppContext& context() const { return context_; }
  StateRegistry& states() { return states_; }
  const StateRegistry& states() const { return states_; }
  TaskRuntime& runtime() { return TaskRuntime::shared(); }
  Backend& backend() { return *backend_; }
  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }
  const std::map<std::string, SchemeHandler>& schemes() const { return schemes_; }

  // Windows by label.
  std::shared_ptr<Window> window(std::string_view label) const;
  std::vector<std::string> window_labels() const;
  [[nodiscard]] std::expected<std::shared_ptr<Window>, std::string> create_window(const WindowDecl& decl);
  // Called by backends when a window is gone.
  void window_destroyed(std::string_view label);
  // Called by backends when the user asks a window to close.
  void window_close_requested(std::string_view label);

  // Events to every window, or to the windows of one label.
  void emit(std::string_view event, const Json& payload);
  void emit_to(std::string_view label, std::string_view event, const Json& payload);

  // Asks the event loop to end with `code` (the run-event callback may refuse an exit without code).
  void request_exit(std::optional<int> code);

  void post_main(std::function<void()> fn) { backend_->post(std::move(fn)); }
  // The poster for threads that may wake after the application is gone.
  std::shared_ptr<MainPoster> main_poster() const { return poster_; }
  // The weak hold for work that may outlive the application (it reports to it, reads its states).
  std::shared_ptr<AppLink> link() const { return link_; }
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  // A command call arriving from a page of the window `inv.window_label`. `local_page` tells
  // whether the page is one the application serves itself. Answers through `inv.reply`.
  void invoke_from_page(Invocation inv, bool local_page);

  void set_log_sink(LogSink sink);
  void log(std::string_view line) const;

 private:
  void handle_framework_command(Invocation inv, std::optional<int> scope);
  void run_event(RunEvent& event);
  // Tells the plug-ins, once, that the exit has begun.
  void plugins_exiting();
  // Destroys every window left, while the backend that built them still stands.
  void destroy_windows();

  AppContext context_;
  std::unique_ptr<Backend> backend_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupFn setup_;
  std::map<std::string, SchemeHandler> schemes_;
  InvokeHandler invoke_;
  StateRegistry states_;
  RunEventFn on_run_event_;
  std::thread::id main_thread_;
  std::atomic<int> exit_code_{0};
  std::atomic<bool> exiting_{false};

  std::shared_ptr<MainPoster> poster_ = std::make_shared<MainPoster>(this);
  std::shared_ptr<AppLink> link_ = std::make_shared<AppLink>(this);
  mutable std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<Window>, std::less<>> windows_;
  mutable std::mutex log_mutex_;
  LogSink log_sink_;
};

class Builder {
 public:
  // Plug-ins are initialised in the order they are registered.
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& setup(SetupFn setup);
  Builder& register_uri_scheme(std::string scheme, SchemeHandler handler);
  Builder& invoke_handler(InvokeHandler handler);
  // What was registered, in order ("plugin:NAME", "setup", "scheme:NAME", "invoke_handler").
  const std::vector<std::string>& registrations() const { return registrations_; }

  [[nodiscard]] std::expected<std::unique_ptr<App>, std::string> build(AppContext context,
                                                                       std::unique_ptr<Backend> backend);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupFn setup_;
  std::map<std::string, SchemeHandler> schemes_;
  InvokeHandler invoke_;
  std::vector<std::string> registrations_;
};

}  // namespace qlm::fw
