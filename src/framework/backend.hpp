#pragma once
// What a web-view backend (headless host or GTK) provides to the framework.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json.hpp"
#include "framework/prompt.hpp"
#include "framework/window.hpp"

namespace qlm::fw {

class App;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::string_view name() const = 0;

  // The main-thread event loop.
  virtual void post(std::function<void()> fn) = 0;
  virtual void run_loop() = 0;   // returns after quit_loop()
  virtual void quit_loop() = 0;  // from any thread

  [[nodiscard]] virtual std::expected<std::shared_ptr<Window>, std::string> create_window(
      App& app, const WindowDecl& decl) = 0;
  // `label` empty: every window.
  virtual void emit(std::string_view label, std::string_view event, const Json& payload) = 0;
  // Shows a native prompt and waits for its answer; called off the main thread.
  virtual PromptAnswer prompt(const PromptRequest& request) = 0;
  // Opens an address with the system's handler.
  [[nodiscard]] virtual std::expected<void, std::string> open_url(std::string_view url) = 0;
  // The scale factor of the monitor that holds the point (physical pixels); none off every monitor.
  virtual std::optional<double> monitor_scale_at(int x, int y) const = 0;
  // The origin a window of this label will be served under, fixed before the window exists, when
  // the backend gives each window an origin of its own; none when pages keep their scheme's
  // origin. A later create_window of that label uses it.
  virtual std::optional<std::string> prepare_window_origin(std::string_view label) = 0;
};

}  // namespace qlm::fw
