#pragma once
// The GTK backend: real GTK 3 windows, each with a WebKitGTK web view. Pages come from the
// embedded assets through the private scheme `qlm`, commands through the `ipc` scheme; the
// calling window is known from the web view a request came from.
#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <vector>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "framework/backend.hpp"
#include "framework/gtk/main_queue.hpp"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace qlm::fw::gtk {

class WebWindow;

// The origin every application page is served from.
inline constexpr std::string_view kPageScheme = "qlm";
inline constexpr std::string_view kPageOrigin = "qlm://localhost";
inline constexpr std::string_view kIpcScheme = "ipc";
// The event a window's pages get after it changed size (maximising and restoring included).
using fw::kWindowResizedEvent;

class GtkBackend final : public Backend {
 public:
  // Initialises GTK on the calling thread, which becomes the main thread; fails without a display.
  [[nodiscard]] static std::expected<std::unique_ptr<GtkBackend>, std::string> create();
  ~GtkBackend() override;

  std::string_view name() const override { return "gtk"; }
  void post(std::function<void()> fn) override;
  void run_loop() override;
  void quit_loop() override;
  [[nodiscard]] std::expected<std::shared_ptr<Window>, std::string> create_window(
      App& app, const WindowDecl& decl) override;
  void emit(std::string_view label, std::string_view event, const Json& payload) override;
  PromptAnswer prompt(const PromptRequest& request) override;
  [[nodiscard]] std::expected<void, std::string> open_url(std::string_view url) override;
  std::optional<double> monitor_scale_at(int x, int y) const override;
  // Private schemes keep their own origin here ("SCHEME://localhost").
  std::optional<std::string> prepare_window_origin(std::string_view) override { return std::nullopt; }

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  std::thread::id main_thread() const { return main_thread_; }
  // Runs `fn` on the main thread and waits for its result; at once when already there.
  template <typename T>
  [[nodiscard]] std::expected<T, std::string> call_on_main(std::function<std::expected<T, std::string>()> fn);

  // The window of a web view, and windows by label (main thread).
  std::shared_ptr<WebWindow> window_for_view(WebKitWebView* view) const;
  std::shared_ptr<WebWindow> window_by_label(const std::string& label) const;
  // Called by a window once its GTK window is destroyed (main thread).
  void forget(const std::string& label);
  App* app() const { return app_; }
  // The main loop's queue, for answers that may arrive after the backend is gone.
  std::shared_ptr<MainQueue> queue() const { return queue_; }

 private:
  GtkBackend();

  static WebKitWebContext* make_context(App& app);
  // A context of its own for a window with its own profile folder, its schemes registered.
  WebKitWebContext* make_profile_context(const std::string& label, const std::filesystem::path& folder);

  std::thread::id main_thread_;
  std::shared_ptr<MainQueue> queue_ = std::make_shared<MainQueue>();
  std::atomic<bool> loop_ended_{false};
  std::atomic<bool> quit_asked_{false};
  App* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  mutable std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<WebWindow>> windows_;
  // The contexts of windows with a profile of their own, by label; each is released once its
  // window is gone, so a one-use profile does not keep its network process for the whole run.
  std::map<std::string, WebKitWebContext*> profile_contexts_;
};

template <typename T>
std::expected<T, std::string> GtkBackend::call_on_main(std::function<std::expected<T, std::string>()> fn) {
  if (on_main_thread()) return fn();
  if (loop_ended_ || quit_asked_) return std::unexpected("the event loop has ended");
  return call_through<T>(*queue_, main_thread_, std::move(fn));
}

}  // namespace qlm::fw::gtk
