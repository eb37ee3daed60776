#include "pay/card_profiles.hpp"

#include <system_error>
#include <thread>
#include <vector>

#include "app/log_writer.hpp"
#include "app/path_text.hpp"
#include "framework/random_token.hpp"
#include "platform/data_folders.hpp"
#include "platform/named_thread.hpp"
#include "platform/tree_removal.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::pay {
namespace {

bool is_profile_name(std::string_view name) {
  if (name.size() != 32) return false;
  for (char c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void card_profile_watchdog(const std::filesystem::path& folder) {
  if (!remove_dir_with_retry(folder, kProfileRemovalLimit, kProfileRemovalPause))
    app::append_launcher_log("card window CARD_DATA_NOT_REMOVED");
}

}  // namespace

std::optional<std::filesystem::path> card_webview_root(const fw::App& app) {
  auto local = platform::local_data_dir();
  if (!local) return std::nullopt;
  return *local / platform::utf8_path(app.context().package.identifier) /
         platform::utf8_path(kCardProfilesFolder);
}

std::optional<std::filesystem::path> card_profile_dir(const fw::App& app) {
  auto root = card_webview_root(app);
  if (!root) return std::nullopt;
  return *root / platform::utf8_path(fw::random_token_hex().substr(0, 32));
}

bool remove_dir_with_retry(const std::filesystem::path& path, std::chrono::milliseconds limit,
                           std::chrono::milliseconds pause) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    platform::remove_tree_once(path);
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found)
      return true;
    if (std::chrono::steady_clock::now() - start >= limit) return false;
    std::this_thread::sleep_for(pause);
  }
}

void remove_card_profile_later(const std::filesystem::path& folder) {
  // One that cannot start leaves the folder to the next start-up's sweep.
  (void)platform::spawn_named_thread("card-profile", [folder] { card_profile_watchdog(folder); });
}

std::optional<std::filesystem::path> is_stale_card_profile(const std::filesystem::path& entry) {
  if (!is_profile_name(app::path_text(entry.filename()))) return std::nullopt;
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(entry, ec);
  if (ec || status.type() != std::filesystem::file_type::directory) return std::nullopt;
  return entry;
}

void remove_stale_card_profiles_in(const std::filesystem::path& root, const FolderLister& list) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(root, ec);
  if (ec || status.type() != std::filesystem::file_type::directory) return;
  const auto entries = list(root);
  if (!entries) return;
  std::vector<std::filesystem::path> stale;
  for (const auto& name : *entries) {
    if (!name) continue;
    if (auto path = is_stale_card_profile(root / platform::utf8_path(*name))) stale.push_back(*path);
  }
  for (const auto& path : stale) remove_card_profile_later(path);
}

void remove_stale_card_profiles(const fw::App& app) {
  if (auto root = card_webview_root(app)) remove_stale_card_profiles_in(*root);
}

}  // namespace qlm::pay
