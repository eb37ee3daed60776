/*
 * Runs a top-level GTK window around a WebKit view, from creation to destruction, and passes its
 * changes on to the application, the page and event listeners. build() makes the widgets, connects
 * the handlers, restores saved state and starts the first load. Requests such as geometry() and
 * act() go through query() or on_main(), which hand them to call_through with the main thread's id
 * and answer with an error once the window is gone. refresh_state() copies what GTK reports into
 * state_ under state_mutex_. A close or destroy ends in destroyed(), which clears the widget
 * pointers before it tells anyone; the destructor bypasses that path.
 */
#include "framework/gtk/web_window.hpp"

#include <initializer_list>
#include <string_view>

#include "framework/app.hpp"
#include "framework/gtk/bridge_script.hpp"
#include "framework/gtk/gtk_backend.hpp"
#include "framework/gtk/window_state_keeper.hpp"

namespace qlm::fw::gtk {
namespace {

// 1024 bytes: 16 rows of 16 pixels with four bytes each (RGBA), so a row takes 64 bytes.
constexpr std::size_t kIconBytes = 16 * 16 * 4;

// Pixels of any other length are ignored and the window keeps its default icon; without the size
// check the pixbuf could read past the data. g_bytes_new copies the pixels, so `rgba` need not
// outlive the call.
void set_icon(GtkWindow* window, const std::vector<std::uint8_t>& rgba) {
  if (rgba.size() != kIconBytes) return;
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 16, 16, 16 * 4);
  g_bytes_unref(bytes);
  if (!icon) return;
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
}

// Compares each feature's identifier with the names. A name this WebKit does not know matches
// nothing and is passed over silently, so a misspelt one goes unnoticed. The features belong to
// the list and are used before it is released.
void turn_off_features(WebKitSettings* settings, std::initializer_list<std::string_view> names) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const std::string_view id = webkit_feature_get_identifier(feature);
    for (auto name : names)
      if (id == name) webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace

// Makes no widget: window_ and view_ are set in build(). The queue and the main thread's id are
// taken now so that later calls and the destructor need not ask the backend.
WebWindow::WebWindow(App& app, GtkBackend& backend, WindowDecl decl)
    : Window(std::move(decl)),
      app_(app),
      backend_(backend),
      queue_(backend.queue()),
      main_thread_(backend.main_thread()) {}

WebWindow::~WebWindow() {
  // GTK is touched on the main thread only; a window released elsewhere late is left to the
  // process's end. The backend may be gone by now: only what the window holds itself is used.
  if (!window_ || std::this_thread::get_id() != main_thread_) return;
  // The application is going away: the window goes without reporting to it.
  g_signal_handlers_disconnect_by_data(window_, this);
  if (view_) g_signal_handlers_disconnect_by_data(view_, this);
  // With the handlers disconnected, this does not reach on_destroy. That matters because
  // destroyed() calls shared_from_this(), which throws once the last reference is gone.
  gtk_widget_destroy(GTK_WIDGET(window_));
}

std::string WebWindow::start_uri() const {
  if (decl_.url) {
    if (auto page = local_scheme_page(*decl_.url)) return page->scheme + "://localhost" + page->path;
    return *decl_.url;
  }
  return std::string(kPageOrigin) + "/" + decl_.page;
}

void WebWindow::add_user_scripts(WebKitUserContentManager* content) const {
  // The bridge goes into the application's own pages only (the assets' origin and each private
  // scheme's), before any of their scripts; the window's init script before the bridge.
  std::vector<std::string> allow{std::string(kPageOrigin) + "/*"};
  for (const auto& [scheme, handler] : app_.schemes()) allow.push_back(scheme + "://localhost/*");
  std::vector<const char*> allow_list;
  for (const auto& a : allow) allow_list.push_back(a.c_str());
  // WebKit reads the list up to a null pointer. The entries point into the strings of `allow`, so
  // that vector must stay unchanged until the last add().
  allow_list.push_back(nullptr);
  // Injects into the top frame only, so a frame inside the page gets neither script. The content
  // manager keeps its own reference, which is why ours is dropped straight away.
  auto add = [&](const std::string& source) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list.data(), nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  if (!decl_.init_script.empty()) add(decl_.init_script);
  add(bridge_script(decl_.label));
}

// Colours both the view and the window behind it, so view_ and window_ must exist. A colour GDK
// cannot parse changes neither, and its text never reaches the style rule. The view's colour is
// made fully opaque.
void WebWindow::apply_background() {
  if (!decl_.background) return;
  GdkRGBA colour;
  if (!gdk_rgba_parse(&colour, decl_.background->c_str())) return;
  colour.alpha = 1.0;
  webkit_web_view_set_background_color(view_, &colour);
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = "window { background-color: " + *decl_.background + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// Main thread only, as it creates widgets. Fails only when GTK gives no window; a null `owner`
// makes an independent window.
std::expected<void, std::string> WebWindow::build(WebKitWebContext* context, GtkWindow* owner) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (!window_) return std::unexpected("cannot create a GTK window");
  gtk_window_set_title(window_, decl_.title.c_str());
  gtk_window_set_default_size(window_, decl_.width, decl_.height);
  // One positive minimum is enough to set the hint; the other side then goes in as declared, for
  // example 800 by 0.
  if (decl_.min_width > 0 || decl_.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = decl_.min_width;
    hints.min_height = decl_.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(window_, decl_.resizable);
  gtk_window_set_decorated(window_, decl_.decorations);
  gtk_window_set_deletable(window_, decl_.closable);
  gtk_window_set_focus_on_map(window_, decl_.focus);
  if (decl_.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  // Keeps the window above its owner and ties their lifetimes: when the owner is destroyed GTK
  // destroys this one too, and on_destroy runs without any close request.
  if (owner) {
    gtk_window_set_transient_for(window_, owner);
    gtk_window_set_destroy_with_parent(window_, TRUE);
  }
  if (decl_.position)
    gtk_window_move(window_, static_cast<int>(decl_.position->x), static_cast<int>(decl_.position->y));
  set_icon(window_, app_.context().default_icon_rgba);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  add_user_scripts(content);
  // The context and the content manager can be given only at construction, so the scripts are
  // added beforehand. The new view's floating reference is taken over by the window in
  // gtk_container_add.
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, decl_.devtools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The pages need no GPU compositing: painted in the web process's own memory they cost about
  // half of that process (its resident memory at idle after sign-in fell from 369 to 202 MiB in
  // the benchmark) and paint as soon. View transitions need compositing (without it WebKit leaves
  // the view blank once one starts), so the pages do without them, as where none are offered.
  // Nor is the blur behind a panel drawn without it: with the feature off the pages know it is
  // missing and keep their panels opaque.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  turn_off_features(settings,
                    {"ViewTransitions", "CrossDocumentViewTransitions", "CSSUnprefixedBackdropFilter"});
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  apply_background();

  // Connected before the window is restored or shown, so that the first configure and state events
  // are not missed; settled_ depends on one of them.
  connect_signals();
  keeper_ = WindowStateKeeper::for_window(app_, decl_.label);
  // A keeper, where there is one, adjusts the window before it appears and decides whether it is
  // shown; otherwise the declaration does.
  const bool visible = keeper_ ? keeper_->restore(window_, decl_) : decl_.visible;
  webkit_web_view_load_uri(view_, start_uri().c_str());
  // The view is shown even when the window stays hidden, so a later show action needs to show the
  // window alone.
  gtk_widget_show(GTK_WIDGET(view_));
  if (visible) gtk_widget_show(GTK_WIDGET(window_));
  refresh_state();
  // Starting values for the comparisons in the handlers, which report a change only against the
  // last known value. on_configure replaces the position and size once more at its first event.
  last_position_ = position_now();
  last_size_ = size_now();
  was_active_ = gtk_window_is_active(window_);
  return {};
}

// Each handler gets `this` as its data, and the destructor finds them by that same pointer when it
// disconnects them. The pointer holds no reference.
void WebWindow::connect_signals() {
  g_signal_connect(window_, "delete-event", G_CALLBACK(&WebWindow::on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&WebWindow::on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&WebWindow::on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&WebWindow::on_window_state), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(&WebWindow::on_active), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(&WebWindow::on_scale), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(&WebWindow::on_press), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&WebWindow::on_create), this);
}

// Does nothing once close_reported_ is set: the close paths save at that moment themselves, and a
// destroy action goes without saving.
void WebWindow::save_state() {
  if (keeper_ && window_ && !close_reported_) keeper_->save_now(window_, fullscreen_);
}

// Starts the script and returns at once. No callback is given, so neither its result nor a script
// error comes back. Ignored before build() and after the window is destroyed.
void WebWindow::run_script(const std::string& script) {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

// Must run on the main thread, since it asks GTK. The size is in GTK's logical units, unlike
// size_now(). `minimized` and `enabled` are not touched here: on_window_state and set_enabled
// write them.
void WebWindow::refresh_state() {
  if (!window_) return;
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  std::lock_guard lock(state_mutex_);
  state_.width = w;
  state_.height = h;
  state_.maximized = gtk_window_is_maximized(window_);
  state_.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
  state_.focused = gtk_window_is_active(window_);
  state_.zoom = view_ ? webkit_web_view_get_zoom_level(view_) : state_.zoom;
}

// GTK answers in logical units; multiplying by the scale factor gives pixels, so 100, 50 at scale
// 2 becomes 200, 100. window_ must not be null.
PhysicalPoint WebWindow::position_now() const {
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  return {x * scale, y * scale};
}

PhysicalSize WebWindow::size_now() const {
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  return {w * scale, h * scale};
}

// The read-only path. The lambda holds a shared reference, so the object outlives a queued call,
// and it checks for the window when it runs rather than when it is asked, since the window may be
// destroyed in between.
template <class T>
WindowQuery<T> WebWindow::query(std::function<WindowQuery<T>(const WebWindow&)> fn) const {
  auto self = std::const_pointer_cast<WebWindow>(shared_from_this());
  return call_through<T>(*queue_, main_thread_, [self, fn = std::move(fn)]() -> WindowQuery<T> {
    if (self->gone_ || !self->window_) return std::unexpected("the window is gone");
    return fn(*self);
  });
}

void WebWindow::wait_until_settled() const {
  // Asked from another thread right after creation, the geometry is the placed window's, as a
  // desktop window system reports it for a window it has just built.
  if (std::this_thread::get_id() == main_thread_) return;
  // settled_ is set by the first configure event, which the main thread delivers; waiting there
  // would hold up that very event. Polls every 5 ms, and after two seconds the caller goes on with
  // whatever geometry there is.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!settled_ && !gone_ && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

WindowQuery<WindowGeometry> WebWindow::geometry() const {
  wait_until_settled();
  return query<WindowGeometry>([](const WebWindow& w) -> WindowQuery<WindowGeometry> {
    // Both sizes start as the content size. Once the window has a GdkWindow, the outer one is
    // replaced by the frame extents, which include the window manager's border and title bar.
    WindowGeometry g{w.position_now(), w.size_now(), w.size_now()};
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window_))) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.window_));
      g.outer_size = {frame.width * scale, frame.height * scale};
    }
    return g;
  });
}

WindowQuery<double> WebWindow::scale_factor() const {
  return query<double>([](const WebWindow& w) -> WindowQuery<double> {
    return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(w.window_)));
  });
}

WindowResult WebWindow::set_enabled(bool enabled) {
  return on_main([enabled](WebWindow& w) -> WindowResult {
    gtk_widget_set_sensitive(GTK_WIDGET(w.window_), enabled);
    // `enabled` is recorded by hand because refresh_state() does not read it. The lock ends with
    // this lambda, before on_main calls refresh_state(), which takes the same mutex.
    std::lock_guard lock(w.state_mutex_);
    w.state_.enabled = enabled;
    return {};
  });
}

// The changing counterpart of query(): after `fn`, even a failed one, state_ is refreshed so that
// it shows the effect. When `fn` destroyed the window, window_ is already null and the refresh
// returns at once.
WindowResult WebWindow::on_main(std::function<WindowResult(WebWindow&)> fn) {
  auto self = shared_from_this();
  return call_through<void>(*queue_, main_thread_, [self, fn = std::move(fn)]() -> WindowResult {
    if (self->gone_ || !self->window_) return std::unexpected("the window is gone");
    auto done = fn(*self);
    self->refresh_state();
    return done;
  });
}

WindowResult WebWindow::set_zoom(double scale) {
  return on_main([scale](WebWindow& w) -> WindowResult {
    webkit_web_view_set_zoom_level(w.view_, scale);
    return {};
  });
}

WindowResult WebWindow::act(WindowAction action) {
  return on_main([action](WebWindow& w) -> WindowResult {
    switch (action) {
      case WindowAction::show:
        gtk_widget_show(GTK_WIDGET(w.window_));
        break;
      case WindowAction::focus:
        gtk_window_present(w.window_);
        break;
      case WindowAction::minimize:
        gtk_window_iconify(w.window_);
        break;
      case WindowAction::unminimize:
        gtk_window_deiconify(w.window_);
        break;
      case WindowAction::maximize:
        gtk_window_maximize(w.window_);
        break;
      case WindowAction::unmaximize:
        gtk_window_unmaximize(w.window_);
        break;
      case WindowAction::start_dragging:
        // A system move starts from the press that began it, as a title bar's would.
        if (!w.last_press_) return std::unexpected("no pointer press to start a move from");
        // The button, root position and time are those on_press stored from the latest press in
        // the view; the window manager needs them to take over the pointer.
        gtk_window_begin_move_drag(w.window_, w.last_press_->button, w.last_press_->root_x,
                                   w.last_press_->root_y, w.last_press_->time);
        break;
      case WindowAction::close:
        // gtk_widget_destroy raises no delete-event, so the request is reported here. The flag is
        // set first so that a second close, even one made during the report, is not reported
        // again. Saving comes before the destroy, which drops the keeper.
        if (!w.close_reported_) {
          w.close_reported_ = true;
          w.app_.window_close_requested(w.decl_.label);
          if (w.keeper_) w.keeper_->save_now(w.window_, w.fullscreen_);
        }
        gtk_widget_destroy(GTK_WIDGET(w.window_));
        break;
      case WindowAction::destroy:
        w.close_reported_ = true;  // no close request: the window just goes
        gtk_widget_destroy(GTK_WIDGET(w.window_));
        break;
    }
    return {};
  });
}

// Runs when the user or the window manager asks to close. TRUE keeps the window; FALSE lets GTK go
// on to destroy it, which leads to on_destroy.
gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  if (!w->decl_.closable) return TRUE;
  if (!w->close_reported_) {
    w->close_reported_ = true;
    w->app_.window_close_requested(w->decl_.label);
    if (w->keeper_) w->keeper_->save_now(w->window_, w->fullscreen_);
  }
  w->events_.emit(WindowEvent::of(WindowEvent::Kind::close_requested));
  return FALSE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) { static_cast<WebWindow*>(self)->destroyed(); }

void WebWindow::destroyed() {
  // The application and the backend drop their references below; this one keeps the object alive
  // until the handler returns.
  auto keep = shared_from_this();
  // Set first, so that a thread in wait_until_settled() stops waiting and calls still queued
  // answer with an error instead of using the widgets.
  gone_ = true;
  keeper_.reset();
  window_ = nullptr;
  view_ = nullptr;
  {
    // The lock covers these two writes only and is released before the calls below, which run code
    // outside this class.
    std::lock_guard lock(state_mutex_);
    state_.visible = false;
    state_.focused = false;
  }
  // Listeners hear of the end last, after the backend and the application have been told.
  backend_.forget(decl_.label);
  app_.window_destroyed(decl_.label);
  events_.emit(WindowEvent::of(WindowEvent::Kind::destroyed));
}

// Reports size twice, in different units: an 800 by 600 window at scale 2 sends 800 by 600 to the
// page and 1600 by 1200 to the event listeners. GTK sends this event for moves as well, so each
// value is compared with the last one.
gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  w->refresh_state();
  const auto now = w->state();
  if (w->keeper_) w->keeper_->observe(w->window_, w->fullscreen_);
  if (now.width != w->last_width_ || now.height != w->last_height_) {
    w->last_width_ = now.width;
    w->last_height_ = now.height;
    w->app_.emit_to(w->decl_.label, kWindowResizedEvent, Json{{"width", now.width}, {"height", now.height}});
  }
  const PhysicalPoint position = w->position_now();
  const PhysicalSize size = w->size_now();
  // The first event only sets the baseline for the listeners: it reports no move or resize, and it
  // releases threads waiting in wait_until_settled(). The page may already have had its size
  // above.
  if (!w->settled_) {
    w->last_position_ = position;
    w->last_size_ = size;
    w->settled_ = true;
    return FALSE;
  }
  if (position != w->last_position_) {
    w->last_position_ = position;
    w->events_.emit(WindowEvent::moved_to(position));
  }
  if (size != w->last_size_) {
    w->last_size_ = size;
    w->events_.emit(WindowEvent::resized_to(size));
  }
  return FALSE;
}

gboolean WebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  w->refresh_state();
  {
    // refresh_state() has no value for `minimized`, so it comes from the event. It is written
    // after the refresh, in a scope of its own, because both take the same mutex.
    std::lock_guard lock(w->state_mutex_);
    w->state_.minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  }
  // Updated before the keeper looks, so that it is given the new fullscreen state with the window.
  w->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (w->keeper_) w->keeper_->observe(w->window_, w->fullscreen_);
  // Minimising and maximising change the window's size as a desktop window system reports it.
  if (event->changed_mask & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED))
    w->events_.emit(WindowEvent::resized_to(w->size_now()));
  return FALSE;
}

void WebWindow::on_active(GObject*, GParamSpec*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  w->refresh_state();
  const bool active = gtk_window_is_active(w->window_);
  // The property can be notified without a real change; listeners get one focus event per switch.
  if (active != w->was_active_) {
    w->was_active_ = active;
    w->events_.emit(WindowEvent::focus(active));
  }
}

void WebWindow::on_scale(GObject*, GParamSpec*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  w->events_.emit(
      WindowEvent::scale_changed(static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(w->window_)))));
}

// Remembers the latest press for a later start_dragging, which arrives as a separate request when
// the press event is gone.
gboolean WebWindow::on_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  w->last_press_ = Press{static_cast<int>(event->button), static_cast<int>(event->x_root),
                         static_cast<int>(event->y_root), event->time};
  return FALSE;  // the page still gets the press
}

// TRUE means the decision was made here, FALSE leaves it to WebKit's default. Requests for a new
// window are refused, and decisions other than navigations, such as those on responses, are left
// to WebKit.
gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view target = uri ? uri : "";
  // A window with its own rule uses that alone: the check for the application's pages below is
  // then not reached, whichever way the rule answers.
  if (w->decl_.allow_navigation) {
    if (w->decl_.allow_navigation(target)) return FALSE;
    w->app_.log("window " + w->decl_.label + ": navigation refused");
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // The web view stays on the application's own pages; a page elsewhere could not call commands
  // anyway, but it would stand where the player expects the launcher.
  bool own = target.starts_with(std::string(kPageOrigin) + "/") || target == "about:blank";
  // For a private scheme the scheme alone decides and any host passes, as serve_asset ignores the
  // host too.
  for (const auto& [scheme, handler] : w->app_.schemes()) {
    if (target.starts_with(scheme + "://")) own = true;
  }
  if (own) return FALSE;
  w->app_.log("window " + w->decl_.label + ": navigation away from the application refused");
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Null tells WebKit that no new view is made, so a script's attempt to open a window yields
// nothing.
GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace qlm::fw::gtk
