#include "framework/gtk/gtk_backend.hpp"

#include <gtk/gtk.h>
#include <pthread.h>
#include <webkit2/webkit2.h>

#include "framework/app.hpp"
#include "framework/gtk/bridge_script.hpp"
#include "framework/gtk/native_prompt.hpp"
#include "framework/gtk/scheme_handlers.hpp"
#include "framework/gtk/web_window.hpp"
#include "platform/data_folders.hpp"
#include "platform/named_thread.hpp"
#include "platform/system_opener.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::fw::gtk {
std::expected<std::unique_ptr<GtkBackend>, std::string> GtkBackend::create() {
  // The pages paint without GL (web_window.cpp), yet WebKit would still hand their frames over as
  // DMA-BUF buffers, which makes the launcher's own process load the system's GL driver and, in
  // software (Mesa's llvmpipe), start a rasteriser thread per core. Its shared-memory hand-over
  // needs neither. Set before GTK and WebKit start, so the web processes inherit it too; a name
  // of the web view's, which no program the launcher starts inherits. A value already given wins.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr))
    return std::unexpected("cannot open a display for the gtk web-view backend");
  return std::unique_ptr<GtkBackend>(new GtkBackend());
}

GtkBackend::GtkBackend() : main_thread_(std::this_thread::get_id()) {}

// The web views' own storage lives in the local data folder, as a desktop web view keeps its
// profile; without that folder it is kept in memory for the run.
WebKitWebContext* GtkBackend::make_context(App& app) {
  auto local = platform::local_data_dir();
  WebKitWebContext* context = nullptr;
  if (local) {
    const auto base = *local / platform::utf8_path(app.context().package.identifier) / "webview";
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", (base / "data").c_str(),
                                        "base-cache-directory", (base / "cache").c_str(), nullptr);
    context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
  } else {
    app.log("gtk backend: no local data folder (" + local.error().message + "); web storage kept in memory");
    context = webkit_web_context_new_ephemeral();
  }
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

GtkBackend::~GtkBackend() {
  // Closures posted after the loop ended refer to an application that is going away: they
  // must not run in a later loop of this thread.
  loop_ended_ = true;
  queue_->close();
  std::map<std::string, std::shared_ptr<WebWindow>> windows;
  {
    std::lock_guard lock(windows_mutex_);
    windows.swap(windows_);
  }
  windows.clear();
  if (context_) g_object_unref(context_);
  for (auto& [label, c] : profile_contexts_) g_object_unref(c);
}

WebKitWebContext* GtkBackend::make_profile_context(const std::string& label,
                                                   const std::filesystem::path& folder) {
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", (folder / "data").c_str(),
                                      "base-cache-directory", (folder / "cache").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  gtk::register_schemes(context, *this, *app_);
  if (auto old = profile_contexts_.find(label); old != profile_contexts_.end()) {
    g_object_unref(old->second);
    profile_contexts_.erase(old);
  }
  profile_contexts_.emplace(label, context);
  return context;
}

std::optional<double> GtkBackend::monitor_scale_at(int x, int y) const {
  using Answer = std::expected<std::optional<double>, std::string>;
  auto scale = const_cast<GtkBackend*>(this)->call_on_main<std::optional<double>>([x, y]() -> Answer {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      const int s = gdk_monitor_get_scale_factor(monitor);
      if (x >= area.x * s && x < (area.x + area.width) * s && y >= area.y * s &&
          y < (area.y + area.height) * s)
        return std::optional<double>(static_cast<double>(s));
    }
    return std::optional<double>();
  });
  return scale ? *scale : std::nullopt;
}

void GtkBackend::post(std::function<void()> fn) { queue_->post(std::move(fn)); }

void GtkBackend::run_loop() {
  if (!quit_asked_) gtk_main();
  loop_ended_ = true;
  queue_->close();
  // The application ends with its windows open: they keep their state, while the application
  // that logs for them is still whole.
  std::vector<std::shared_ptr<WebWindow>> open;
  {
    std::lock_guard lock(windows_mutex_);
    for (const auto& [label, w] : windows_) open.push_back(w);
  }
  for (auto& w : open) w->save_state();
}

void GtkBackend::quit_loop() {
  if (quit_asked_.exchange(true)) return;
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer) -> gboolean {
        if (gtk_main_level() > 0) gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
}

std::expected<std::shared_ptr<Window>, std::string> GtkBackend::create_window(App& app,
                                                                              const WindowDecl& decl) {
  if (!on_main_thread()) return std::unexpected("windows are created on the main thread");
  if (!app_) {
    app_ = &app;
    context_ = make_context(app);
    gtk::register_schemes(context_, *this, app);
  }
  GtkWindow* owner = nullptr;
  if (!decl.owner.empty()) {
    auto o = window_by_label(decl.owner);
    if (!o || !o->gtk_window())
      return std::unexpected("the owner window `" + decl.owner + "` does not exist");
    owner = o->gtk_window();
  }
  WebKitWebContext* context =
      decl.data_folder ? make_profile_context(decl.label, *decl.data_folder) : context_;
  auto window = std::make_shared<WebWindow>(app, *this, decl);
  {
    std::lock_guard lock(windows_mutex_);
    windows_[decl.label] = window;
  }
  if (auto built = window->build(context, owner); !built) {
    forget(decl.label);
    return std::unexpected(built.error());
  }
  return window;
}

std::shared_ptr<WebWindow> GtkBackend::window_for_view(WebKitWebView* view) const {
  if (!view) return nullptr;
  std::lock_guard lock(windows_mutex_);
  for (const auto& [label, w] : windows_)
    if (w->web_view() == view) return w;
  return nullptr;
}

std::shared_ptr<WebWindow> GtkBackend::window_by_label(const std::string& label) const {
  std::lock_guard lock(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

void GtkBackend::forget(const std::string& label) {
  std::shared_ptr<WebWindow> gone;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    gone = std::move(it->second);
    windows_.erase(it);
  }
  // Released once the loop is idle again, after the destroyed view has let go of it.
  if (auto profile = profile_contexts_.find(label); profile != profile_contexts_.end()) {
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer context) -> gboolean {
          g_object_unref(context);
          return G_SOURCE_REMOVE;
        },
        profile->second, nullptr);
    profile_contexts_.erase(profile);
  }
}

void GtkBackend::emit(std::string_view label, std::string_view event, const Json& payload) {
  std::string script = event_call(event, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
  std::string target(label);
  post([this, target, script = std::move(script)] {
    std::vector<std::shared_ptr<WebWindow>> windows;
    {
      std::lock_guard lock(windows_mutex_);
      for (const auto& [l, w] : windows_)
        if (target.empty() || l == target) windows.push_back(w);
    }
    for (auto& w : windows) w->run_script(script);
  });
}

PromptAnswer GtkBackend::prompt(const PromptRequest& request) {
  // The dialog needs the main loop; asked from the main thread it would wait on itself.
  if (on_main_thread() || loop_ended_) {
    if (app_) app_->log("prompt refused: asked on the main thread or after the event loop ended");
    return {};
  }
  auto answer = std::make_shared<std::promise<PromptAnswer>>();
  auto done = answer->get_future();
  post([this, request, answer] {
    GtkWindow* owner = nullptr;
    if (!request.owner_label.empty()) {
      if (auto w = window_by_label(request.owner_label)) owner = w->gtk_window();
    }
    open_native_prompt(request, owner, [answer](PromptAnswer a) { answer->set_value(std::move(a)); });
  });
  // The loop may end while the dialog is open (the application exits): the prompt then counts as
  // cancelled instead of holding its caller for ever.
  while (done.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
    if (loop_ended_) return {};
  }
  return done.get();
}

std::expected<void, std::string> GtkBackend::open_url(std::string_view url) {
  // xdg-open may stay until the browser it started ends: the window must not freeze meanwhile,
  // so only starting it is answered, and a failure after that goes to the log.
  auto pid = platform::start_system_handler(url);
  if (!pid) return std::unexpected(pid.error());
  // The log line goes through the main loop's queue, which is closed once the application is
  // gone, so a handler that outlives the launcher reports to nobody.
  (void)platform::spawn_named_thread("qlm-opener", [pid = *pid, app = app_, queue = queue_] {
    if (auto done = platform::wait_system_handler(pid); !done && app) {
      queue->post([app, text = "opener: " + done.error()] { app->log(text); });
    }
  });
  return {};
}

}  // namespace qlm::fw::gtk
