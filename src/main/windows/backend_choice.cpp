#include "main/backend_choice.hpp"

#include <chrono>
#include <system_error>

#include "app/app_data_dir.hpp"
#include "framework/headless/headless_backend.hpp"
#include "framework/windows/native_prompter.hpp"
#include "main/windows/app_window_presenter.hpp"
#include "platform/data_folders.hpp"
#include "platform/environment.hpp"
#include "platform/settings/service_settings.hpp"
#include "platform/tree_removal.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::main {
namespace {

// The launcher's browser profile: a browser's profile and caches belong in the local data folder,
// never in the roaming one. A profile an earlier version kept in the roaming folder moves there
// once (kept where it is when that fails), and the card profiles it left there are removed.
std::optional<std::filesystem::path> browser_profile() {
  auto local = platform::local_data_dir();
  if (!local) return std::nullopt;
  const auto profile = *local / platform::utf8_path(app::kApplicationIdentifier) / "browser-profile";
  if (auto roaming = platform::roaming_data_dir()) {
    const auto earlier = *roaming / platform::utf8_path(app::kApplicationIdentifier);
    std::error_code ec;
    if (std::filesystem::symlink_status(earlier / "card-profiles", ec).type() ==
        std::filesystem::file_type::directory)
      platform::remove_tree_once(earlier / "card-profiles");
    const bool moved_before =
        std::filesystem::symlink_status(profile, ec).type() != std::filesystem::file_type::not_found;
    if (!moved_before && std::filesystem::symlink_status(earlier / "browser-profile", ec).type() ==
                             std::filesystem::file_type::directory) {
      std::filesystem::create_directories(profile.parent_path(), ec);
      if (!ec) std::filesystem::rename(earlier / "browser-profile", profile, ec);
    }
  }
  return profile;
}

// How long the app window's page may be gone before that counts as the main window closing.
// Builds with the development overrides take a longer one from QLM_PAGE_GRACE_MS (digits, at most
// two minutes): a loaded test machine can take longer than the default to start a second launcher.
std::chrono::milliseconds page_grace() {
  constexpr std::chrono::milliseconds kDefault{4000};
  if (!platform::service_overrides_enabled()) return kDefault;
  const auto text = platform::env_var("QLM_PAGE_GRACE_MS");
  if (!text || text->empty() || text->size() > 6) return kDefault;
  long long ms = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return kDefault;
    ms = ms * 10 + (c - '0');
  }
  if (ms < 1 || ms > 120000) return kDefault;
  return std::chrono::milliseconds(ms);
}

}  // namespace

// Windows has no web view here: every window is served by the headless host. In the player's
// own run (no ready file or opened-address record for a check that follows the windows) each
// one opens in the system's browser as an application window, and the prompts are the system's
// task dialog and folder picker.
[[nodiscard]] std::expected<std::unique_ptr<fw::Backend>, std::string> choose_backend() {
  const auto env = platform::env_var("QLM_WEBVIEW");
  const std::string choice = env ? *env : "headless";
  if (choice != "headless" && !choice.empty())
    return std::unexpected("unknown QLM_WEBVIEW value: " + choice +
                           " (this build serves its windows headless only)");
  auto options = fw::headless::HeadlessOptions::from_environment();
  if (options.page_prompts && !options.ready_file && !options.opened) {
    options.presenter = make_app_window_presenter(browser_profile(), page_grace());
    // A player at the desktop answers the launcher's questions in the system's own dialogs.
    options.native_prompts = &fw::windows::show_native_prompt;
  }
  return std::make_unique<fw::headless::HeadlessBackend>(std::move(options));
}

}  // namespace qlm::main
