#pragma once
// The two download-queue items of the base install, "gravewind.install" and "gravewind.repair",
// over the one job (held weakly: once the job is gone they show nothing and answer
// CORE_DOWNLOAD_UNKNOWN_ITEM), and the start-up step that builds the host, the job and both
// items.
#include <filesystem>
#include <memory>
#include <optional>

#include "downloads/download_item.hpp"
#include "downloads/download_manager.hpp"
#include "framework/app.hpp"
#include "install/base/base_install_job.hpp"
#include "platform/http/http_client.hpp"

namespace qlm::install {

class BaseInstallItem final : public downloads::DownloadItem {
 public:
  BaseInstallItem(std::weak_ptr<BaseInstallJob> job, bool repair) : job_(std::move(job)), repair_(repair) {}

  downloads::DownloadItemInfo item_info() const override;
  std::optional<downloads::DownloadSnapshot> snapshot() override;
  bool is_running() override;
  downloads::ByteCounters byte_counters() override;
  [[nodiscard]] downloads::ItemResult resume() override;
  [[nodiscard]] downloads::ItemResult pause() override;
  [[nodiscard]] downloads::ItemResult cancel() override;

 private:
  InstallMode mode() const { return repair_ ? InstallMode::repair : InstallMode::install; }
  std::weak_ptr<BaseInstallJob> job_;
  bool repair_;
};

// Builds the host (base-install.json in `data_dir`, none: the application-data folder), the job
// and both items, registers the items with the queue (install first) and sets the process's job.
// Answers the job it built.
std::shared_ptr<BaseInstallJob> create_base_install_items(
    fw::App& app, std::shared_ptr<downloads::DownloadManager> downloads,
    std::optional<std::filesystem::path> data_dir = std::nullopt,
    std::shared_ptr<platform::HttpClient> client = nullptr);

}  // namespace qlm::install
