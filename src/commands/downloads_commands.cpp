#include "commands/downloads_commands.hpp"

#include <functional>

#include "app/record_codec.hpp"
#include "app/record_shape.hpp"
#include "downloads/download_manager.hpp"
#include "framework/app.hpp"
#include "overlay/update_state.hpp"

namespace qlm::commands {
namespace {

using downloads::DownloadManager;
using downloads::ItemResult;
using fw::CommandResult;
using fw::Json;

constexpr std::string_view kTaskFailed = "CORE_GAME_UPDATE_FAILED";

// The update controller's automatic-update choice; without the controller automatic updates count
// as on (their default).
bool auto_update_setting(const fw::Call& call) {
  auto update = call.app().states().get<overlay::UpdateState>();
  return !update || !update->prefs || update->prefs->auto_update.load();
}

using Operation = std::function<ItemResult(DownloadManager&, const fw::Call&)>;

[[nodiscard]] CommandResult run(fw::Call& call, const Operation& operation) {
  // Only the main window steers downloads; to any other the items do not exist.
  if (call.window_label() != "main") return std::unexpected(Json(downloads::kUnknownItem));
  const bool auto_update = auto_update_setting(call);
  auto manager = call.state<DownloadManager>("downloads");
  return call.blocking([&call, manager, auto_update, &operation]() -> CommandResult {
    if (auto done = operation(*manager, call); !done) return std::unexpected(Json(done.error().text()));
    auto view = app::to_json_value(manager->build_downloads_view(auto_update));
    if (!view) return std::unexpected(Json(kTaskFailed));
    return Json(std::move(*view));
  });
}

fw::CommandDecl command(std::string_view name, std::vector<fw::Param> args, Operation operation,
                        std::vector<std::string_view> failures) {
  std::vector<fw::Param> params{fw::state<DownloadManager>("downloads")};
  for (auto& a : args) params.push_back(a);
  // Every operation answers the whole view after it.
  return fw::CommandDecl{name, fw::CommandKind::async, std::move(params),
                         [operation = std::move(operation)](fw::Call& call) { return run(call, operation); },
                         Json(kTaskFailed)}
      .replies(app::shape_of<downloads::DownloadsView>())
      .fails(std::move(failures));
}

// An item operation on the `itemId` argument.
template <ItemResult (DownloadManager::*Op)(std::string_view)>
fw::CommandDecl item_command(std::string_view name, std::vector<std::string_view> failures) {
  return command(
      name, {fw::text("itemId")},
      [](DownloadManager& m, const fw::Call& call) { return (m.*Op)(call.text("itemId")); },
      std::move(failures));
}

}  // namespace

std::vector<fw::CommandDecl> downloads_commands() {
  std::vector<fw::CommandDecl> t;
  // The operations that reach no item's own work answer only the manager's codes.
  t.push_back(command("downloads_view", {}, [](DownloadManager&, const fw::Call&) { return ItemResult{}; },
                      {"CORE_DOWNLOAD_UNKNOWN_ITEM", "CORE_GAME_UPDATE_FAILED"}));
  t.push_back(item_command<&DownloadManager::pause_download_item>(
      "downloads_pause", {"CORE_DOWNLOAD_UNKNOWN_ITEM", "CORE_GAME_UPDATE_FAILED",
                          "CORE_DOWNLOAD_NOT_PAUSABLE", "CORE_DOWNLOAD_NOT_ACTIVE"}));
  t.push_back(item_command<&DownloadManager::resume_download_item>(
      "downloads_resume",
      {"CORE_DOWNLOAD_UNKNOWN_ITEM", "CORE_GAME_UPDATE_FAILED", "CORE_GAME_INSTALL_NOTHING_TO_RESUME",
       "CORE_GAME_INSTALL_TASK_FAILED", "CORE_GAME_LAUNCH_DISABLED"}));
  t.push_back(item_command<&DownloadManager::cancel_download_item>(
      "downloads_cancel",
      {"CORE_DOWNLOAD_UNKNOWN_ITEM", "CORE_GAME_UPDATE_FAILED", "CORE_DOWNLOAD_NOT_PAUSABLE"}));
  t.push_back(item_command<&DownloadManager::remove_download_item>(
      "downloads_remove",
      {"CORE_DOWNLOAD_UNKNOWN_ITEM", "CORE_GAME_UPDATE_FAILED", "CORE_DOWNLOAD_NOT_PAUSABLE"}));
  t.push_back(command("downloads_move", {fw::text("itemId"), fw::u32("index")},
                      [](DownloadManager& m, const fw::Call& call) {
                        return m.move_download_item(call.text("itemId"), call.u32("index"));
                      },
                      {"CORE_DOWNLOAD_UNKNOWN_ITEM", "CORE_DOWNLOAD_NOT_ACTIVE", "CORE_GAME_UPDATE_FAILED"}));
  t.push_back(item_command<&DownloadManager::start_download_now>(
      "downloads_start_now",
      {"CORE_DOWNLOAD_UNKNOWN_ITEM", "CORE_GAME_UPDATE_FAILED", "CORE_DOWNLOAD_BUSY",
       "CORE_DOWNLOAD_NOT_PAUSABLE", "CORE_DOWNLOAD_NOT_ACTIVE", "CORE_GAME_INSTALL_NOTHING_TO_RESUME",
       "CORE_GAME_INSTALL_TASK_FAILED", "CORE_GAME_LAUNCH_DISABLED"}));
  t.push_back(command("downloads_clear_completed", {},
                      [](DownloadManager& m, const fw::Call&) {
                        m.history().clear();
                        return ItemResult{};
                      },
                      {"CORE_DOWNLOAD_UNKNOWN_ITEM", "CORE_GAME_UPDATE_FAILED"}));
  return t;
}

}  // namespace qlm::commands
