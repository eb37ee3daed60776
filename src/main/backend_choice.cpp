#include "main/backend_choice.hpp"

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "framework/headless/headless_backend.hpp"
#include "main/backend_module_loader.hpp"

namespace qlm::main {

[[nodiscard]] std::expected<std::unique_ptr<fw::Backend>, std::string> choose_backend() {
  const char* env = std::getenv("QLM_WEBVIEW");
  std::string_view choice = env ? env : "";
  if (choice.empty()) {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    choice = (x && *x) || (w && *w) ? "gtk" : "headless";
  }
  if (choice == "gtk") {
    // GTK and WebKit come in with their module, so a headless start maps none of them.
    auto gtk = load_backend_module(QLM_GTK_MODULE);
    if (gtk) return std::move(*gtk);
    // Asked for by name it must work; chosen only because a display seemed to be there, the
    // headless host stands in.
    if (env && *env) return std::unexpected(gtk.error());
    std::cerr << "[launcher] " << gtk.error() << "; serving headless\n";
    choice = "headless";
  }
  if (choice == "headless") {
    return std::make_unique<fw::headless::HeadlessBackend>(fw::headless::HeadlessOptions::from_environment());
  }
  return std::unexpected("unknown QLM_WEBVIEW value: " + std::string(choice));
}

}  // namespace qlm::main
