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

  virtual std::expected<std::shared_ptr<Window>, std::string> create_window(App& app, const WindowDecl& decl) = 0;
  // `label` empty: every window.
  virtual void emit(std::string_view label, std::string_view event, const Json& payload) = 0;
  // Shows a native prompt and waits for its answer; called off the main thread.
  virtual PromptAnswer prompt(const PromptRequest& request) = 0;
  // Opens an address with the system's handler.
  virtual std::expected<void, std::string> open_url(std::string_view url) = 0;
};

}  // namespace qlm::fw
