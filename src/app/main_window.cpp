/*
 * Creates one labelled window after checking its browser arguments, then lets later callers find
 * it by that label and raise it.
 */
#include "app/main_window.hpp"

#include "text/utf8.hpp"
#include "platform/environment.hpp"

namespace qlm::app {
namespace {

// Takes the text by value because lowering the letters changes it: "--Remote-Debugging-Port=1"
// becomes "--remote-debugging-port=1" and matches.
bool names_remote_debugging(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text.find("remote-debugging") != std::string::npos;
}

}  // namespace

[[nodiscard]] std::expected<void, std::string> create_main_window(fw::App& app) {
  const fw::WindowDecl* decl = app.context().window_decl(kMainLabel);
  if (!decl) return std::unexpected("the configuration has no main window");
  if (!decl->additional_browser_args.empty() && names_remote_debugging(decl->additional_browser_args)) {
    return std::unexpected(std::string(kDevToolsRefused));
  }
  if (auto extra = platform::env_var("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
      extra && text::utf8::count(*extra) != SIZE_MAX && names_remote_debugging(*extra)) {
    return std::unexpected(std::string(kDevToolsRefused));
  }
  // Runs after both argument checks, so a refused start has created no window. The label in the
  // declaration is what main_window_handle looks up later.
  auto created = app.create_window(*decl);
  if (!created) return std::unexpected(created.error());
  return {};
}

std::shared_ptr<fw::Window> main_window_handle(fw::App& app) {
  auto window = app.window(kMainLabel);
  if (!window) return nullptr;
  // A snapshot: the player may still minimise the window after the handle is returned.
  const auto state = window->state();
  if (!state.visible || state.minimized) return nullptr;
  return window;
}

void bring_main_window_to_front(fw::Window& window) {
  (void)window.show();
  (void)window.unminimize();
  (void)window.focus();
}

}  // namespace qlm::app
