#include "main/backend_choice.hpp"

#include <string_view>

#include "framework/headless/headless_backend.hpp"
#include "platform/environment.hpp"

namespace qlm::main {

// Windows has no web view here: every window is served by the headless host.
std::expected<std::unique_ptr<fw::Backend>, std::string> choose_backend() {
  const auto env = platform::env_var("QLM_WEBVIEW");
  const std::string choice = env ? *env : "headless";
  if (choice == "headless" || choice.empty())
    return std::make_unique<fw::headless::HeadlessBackend>(fw::headless::HeadlessOptions::from_environment());
  return std::unexpected("unknown QLM_WEBVIEW value: " + choice + " (this build serves its windows headless only)");
}

}  // namespace qlm::main
