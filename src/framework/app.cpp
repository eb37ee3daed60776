/*
 * Ties windows, plug-ins and page commands to the backend's event loop. Events and granted
 * commands are posted to the main thread, where the run-event callback and the handlers run. run()
 * initialises the plug-ins, posts the setup, loops, and then winds down in a fixed order. The
 * window map has its own mutex because windows are looked up and removed outside posted work too.
 * Builder gathers the parts and hands them over to a new App.
 */
#include "framework/app.hpp"

#include <iostream>

namespace qlm::fw {

App::App(AppContext context, std::unique_ptr<Backend> backend, std::vector<std::unique_ptr<Plugin>> plugins,
         SetupFn setup, std::map<std::string, SchemeHandler> schemes, InvokeHandler invoke)
    : context_(std::move(context)),
      backend_(std::move(backend)),
      plugins_(std::move(plugins)),
      setup_(std::move(setup)),
      schemes_(std::move(schemes)),
      invoke_(std::move(invoke)),
      main_thread_(std::this_thread::get_id()) {}

bool MainPoster::post(std::function<void()> fn) {
  // `fn` is moved from only if the link still reaches the application; after close() the closure
  // is not run and the result is false.
  return link_.with([&fn](App& app) { app.post_main(std::move(fn)); });
}

App::~App() {
  // Both links are closed first, so that other threads can no longer reach the application while
  // its members are being torn down.
  poster_->close();
  link_->close();
  // Delayed work of this application not yet due never runs, and nothing waits out its delay.
  runtime().end_delayed(*link_);
  destroy_windows();
  std::lock_guard lock(windows_mutex_);
  windows_.clear();
}

void App::destroy_windows() {
  // A window outlives its backend only as an empty handle: whoever still holds one (a prompt
  // that waited on it) finds it gone.
  for (const auto& label : window_labels()) {
    // The labels are a copy and the lock is not held during destroy(), because window_destroyed
    // locks the same mutex and erases from the map. A window that has gone in the meantime is
    // skipped.
    if (auto w = window(label)) (void)w->destroy();
  }
}

int App::run(RunEventFn on_run_event) {
  main_thread_ = std::this_thread::get_id();
  on_run_event_ = std::move(on_run_event);
  for (auto& p : plugins_) p->init(*this);
  // Setup is posted, so it runs inside the loop and after every plug-in's init.
  backend_->post([this] {
    if (setup_) {
      if (auto done = setup_(*this); !done) {
        std::cerr << "[launcher] setup failed: " << done.error() << "\n";
        // A failed setup ends the loop with code 101 and the ready event is not sent, but the exit
        // steps after the loop still run.
        exit_code_ = 101;
        backend_->quit_loop();
        return;
      }
    }
    RunEvent ready;
    ready.kind = RunEvent::Kind::ready;
    run_event(ready);
  });
  backend_->run_loop();
  // Covers a loop that ended without request_exit, as after a failed setup; if the plug-ins have
  // been told already, this does nothing.
  plugins_exiting();
  poster_->close();
  RunEvent exit;
  exit.kind = RunEvent::Kind::exit;
  run_event(exit);
  // The windows go on the main thread, before anything they lean on: their destroyed events
  // still reach their handlers, so what waited on a window (a confirmation) is answered.
  destroy_windows();
  return exit_code_.load();
}

void App::run_event(RunEvent& event) {
  if (on_run_event_) on_run_event_(*this, event);
}

void App::plugins_exiting() {
  // exchange returns the earlier value, so only the first caller gets past this line.
  if (exiting_.exchange(true)) return;
  for (auto& p : plugins_) p->exiting(*this);
}

std::shared_ptr<Window> App::window(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::string> App::window_labels() const {
  std::lock_guard lock(windows_mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, w] : windows_) labels.push_back(label);
  return labels;
}

std::expected<std::shared_ptr<Window>, std::string> App::create_window(const WindowDecl& decl) {
  if (window(decl.label))
    return std::unexpected("a window with the label `" + decl.label + "` already exists");
  auto created = backend_->create_window(*this, decl);
  if (!created) return created;
  std::lock_guard lock(windows_mutex_);
  windows_[decl.label] = *created;
  return created;
}

void App::window_close_requested(std::string_view label) {
  // The label is copied because the closure runs later, when the caller's text may no longer
  // exist.
  std::string l(label);
  post_main([this, l] {
    RunEvent ev;
    ev.kind = RunEvent::Kind::window_close_requested;
    ev.window_label = l;
    run_event(ev);
  });
}

void App::window_destroyed(std::string_view label) {
  bool none_left;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(label);
    // A second report for the same window stops here, so it sends neither another event nor
    // another exit request.
    if (it == windows_.end()) return;
    windows_.erase(it);
    none_left = windows_.empty();
  }
  // The window has left the map by now, so a handler of this event can't find it by its label.
  std::string l(label);
  post_main([this, l] {
    RunEvent ev;
    ev.kind = RunEvent::Kind::window_destroyed;
    ev.window_label = l;
    run_event(ev);
  });
  // The last window gone is an exit the player did not ask for: it carries no code.
  if (none_left) request_exit(std::nullopt);
}

void App::emit(std::string_view event, const Json& payload) { backend_->emit("", event, payload); }

void App::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  // An empty label is what emit() passes to reach every window, so it must not get through here.
  if (label.empty()) return;
  backend_->emit(label, event, payload);
}

void App::request_exit(std::optional<int> code) {
  post_main([this, code] {
    RunEvent ev;
    ev.kind = RunEvent::Kind::exit_requested;
    ev.exit_code = code;
    run_event(ev);
    // The callback can set this flag to refuse the exit; the plug-ins have not been told yet and
    // the loop carries on.
    if (ev.prevent_exit) return;
    plugins_exiting();
    // An exit without a code, such as the one after the last window closes, ends with 0.
    exit_code_ = code.value_or(0);
    backend_->quit_loop();
  });
}

// The grant is checked on the calling thread and a refusal is answered at once; only granted calls
// are posted. A command that does not exist is therefore reported as not found only to a window
// that holds a grant for it.
void App::invoke_from_page(Invocation inv, bool local_page) {
  inv.app = this;
  auto granted = check_command(context_.acl, inv.command, inv.window_label, local_page);
  if (!granted) {
    inv.reply->reject(Json(granted.error()));
    return;
  }
  std::optional<int> scope = *granted;
  // Commands are delivered on the main thread, as a desktop web view delivers its messages.
  auto shared = std::make_shared<Invocation>(std::move(inv));
  post_main([this, shared, scope] {
    Invocation call = std::move(*shared);
    if (call.command.starts_with("plugin:")) {
      handle_framework_command(std::move(call), scope);
      return;
    }
    // The reply and the name are copied first because the call is moved into the handler, yet both
    // are needed if it returns false.
    ReplyPtr reply = call.reply;
    std::string name = call.command;
    if (!invoke_ || !invoke_(std::move(call))) reply->reject(Json(not_found_text(name)));
  });
}

// Expects a command that starts with "plugin:", which is 7 characters long. In
// "plugin:event|listen" the bar is at 12, so the 5 characters from 7 give "event" and the rest
// gives "listen". Without a bar both names stay empty.
void App::handle_framework_command(Invocation inv, std::optional<int> scope) {
  const std::string key = inv.command;
  const auto bar = key.find('|');
  const std::string plugin = bar == std::string::npos ? "" : key.substr(7, bar - 7);
  const std::string command = bar == std::string::npos ? "" : key.substr(bar + 1);
  if (plugin == "app" && command == "version") {
    inv.reply->resolve(Json(context_.package.version));
    return;
  }
  if (plugin == "event" && (command == "listen" || command == "unlisten")) {
    // Pages filter the event stream of their window themselves; the grant is what is checked here.
    static std::atomic<long long> next_listener{1};
    inv.reply->resolve(command == "listen" ? Json(next_listener.fetch_add(1)) : Json(nullptr));
    return;
  }
  for (auto& p : plugins_) {
    // A plug-in that returns false leaves the call unanswered, and the search goes on to the next
    // one of that name.
    if (p->name() == plugin && p->handle(*this, command, inv, scope)) return;
  }
  inv.reply->reject(Json(not_found_text(key)));
}

void App::set_log_sink(LogSink sink) {
  std::lock_guard lock(log_mutex_);
  log_sink_ = std::move(sink);
}

void App::log(std::string_view line) const {
  std::lock_guard lock(log_mutex_);
  // The sink runs with the mutex held, so lines don't interleave; it must not call log() or
  // set_log_sink() itself, as the mutex is not recursive.
  if (log_sink_) log_sink_(line);
}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  // The name is read before the pointer is moved away; the plug-in must not be null.
  registrations_.push_back("plugin:" + std::string(plugin->name()));
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupFn setup) {
  registrations_.push_back("setup");
  setup_ = std::move(setup);
  return *this;
}

Builder& Builder::register_uri_scheme(std::string scheme, SchemeHandler handler) {
  registrations_.push_back("scheme:" + scheme);
  // Registering a scheme again replaces its handler, while the list of registrations keeps both
  // entries.
  schemes_[std::move(scheme)] = std::move(handler);
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  registrations_.push_back("invoke_handler");
  invoke_ = std::move(handler);
  return *this;
}

// Moves the collected parts out, so a builder makes one application. When a check fails the
// builder keeps its parts, but the context and backend passed in are gone.
std::expected<std::unique_ptr<App>, std::string> Builder::build(AppContext context,
                                                                std::unique_ptr<Backend> backend) {
  if (!backend) return std::unexpected("no web-view backend");
  if (!context.assets) return std::unexpected("the application context has no asset provider");
  return std::make_unique<App>(std::move(context), std::move(backend), std::move(plugins_), std::move(setup_),
                               std::move(schemes_), std::move(invoke_));
}

}  // namespace qlm::fw
