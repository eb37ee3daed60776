#include "main/backend_choice.hpp"

#include "app/app_data_dir.hpp"
#include "framework/headless/headless_backend.hpp"
#include "framework/windows/native_prompter.hpp"
#include "main/windows/app_window_presenter.hpp"
#include "platform/environment.hpp"

namespace qlm::main {

// Windows has no web view here: every window is served by the headless host. In the player's
// own run (no ready file or opened-address record for a check that follows the windows) each
// one opens in the system's browser as an application window, and the prompts are the system's
// task dialog and folder picker.
std::expected<std::unique_ptr<fw::Backend>, std::string> choose_backend() {
  const auto env = platform::env_var("QLM_WEBVIEW");
  const std::string choice = env ? *env : "headless";
  if (choice != "headless" && !choice.empty())
    return std::unexpected("unknown QLM_WEBVIEW value: " + choice +
                           " (this build serves its windows headless only)");
  auto options = fw::headless::HeadlessOptions::from_environment();
  if (options.page_prompts && !options.ready_file && !options.opened) {
    std::optional<std::filesystem::path> profile;
    if (auto data = app::app_data_dir()) profile = *data / "browser-profile";
    options.presenter = make_app_window_presenter(std::move(profile));
    // A player at the desktop answers the launcher's questions in the system's own dialogs.
    options.native_prompts = &fw::windows::show_native_prompt;
  }
  return std::make_unique<fw::headless::HeadlessBackend>(std::move(options));
}

}  // namespace qlm::main
