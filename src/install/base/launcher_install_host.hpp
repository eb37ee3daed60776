#pragma once
// The launcher's side of the base install: the module host and session from the managed
// states, free space, folder trust (a fresh folder is fixed), the change gate, the game-running
// check, the update preferences' speed limit, the download queue's turn and graph,
// "game-install-progress" to the main window, install.json and the history at the end, and
// base-install.json in the application-data folder. The run's thread may outlive the
// application (the player quits mid-install): the host holds it weakly, and reports to nobody
// once it is gone.
#include <filesystem>
#include <memory>
#include <optional>

#include "app/event_table.hpp"
#include "downloads/download_manager.hpp"
#include "framework/app.hpp"
#include "install/base/base_install_host.hpp"
#include "platform/http/http_client.hpp"

namespace qlm::install {

using app::kInstallProgressEvent;

class LauncherInstallHost final : public BaseInstallHost {
 public:
  // `data_dir` none: no base-install.json (nothing pending is ever read or kept). `client`
  // none: the shared blocking client.
  LauncherInstallHost(fw::App& app, std::shared_ptr<downloads::DownloadManager> downloads,
                      std::optional<std::filesystem::path> data_dir,
                      std::shared_ptr<platform::HttpClient> client = nullptr);

  [[nodiscard]] std::expected<FileSourceGrant, app::CodedError> file_source() override;
  std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) override;
  std::optional<app::CodedError> ensure_folder_trust(const std::filesystem::path& folder,
                                                     bool fresh) override;
  std::unique_ptr<GateGuard> take_change_gate() override;
  bool game_busy() override;
  std::uint64_t speed_limit() override;
  bool queue_turn() override;
  void emit_progress(const std::optional<BaseInstallProgress>& progress) override;
  std::optional<app::CodedError> on_done(InstallMode mode, const std::filesystem::path& folder,
                                         std::uint64_t files, std::uint64_t bytes) override;
  void before_done(InstallMode mode, const std::filesystem::path& folder, std::uint64_t bytes) override;
  void save_state(const std::optional<PendingInstall>& pending) override;
  // At start: the entry of a run killed between its end and its history entry is added when
  // its base-install.json is gone and install.json names its folder (the run ended), and
  // forgotten otherwise: a resume, or the install the panel then offers, finishes the run and
  // records it.
  void settle_staged_history();
  std::optional<PendingInstall> load_state() override;

 private:
  // Whether install.json names the game in that folder (any game, for an entry kept without one).
  bool install_config_names(const std::optional<std::string>& folder);

  const std::shared_ptr<fw::AppLink> app_;
  const std::shared_ptr<downloads::DownloadManager> downloads_;
  const std::optional<std::filesystem::path> data_dir_;
  const std::shared_ptr<platform::HttpClient> client_;
};

// The folder step of a start: a trusted folder passes; an untrusted fresh one is fixed and
// checked again; CORE_GAME_INSTALL_FOLDER_UNTRUSTED otherwise.
std::optional<app::CodedError> ensure_install_folder_trust(const std::filesystem::path& folder, bool fresh);

// base-install.json in the folder: none when missing, damaged, of another version or when its
// folder is not a plain local path. Written compact through the JSON file store.
std::optional<PendingInstall> read_pending_install(const std::filesystem::path& data_dir);
void write_pending_install(const std::filesystem::path& data_dir,
                           const std::optional<PendingInstall>& pending);

}  // namespace qlm::install
