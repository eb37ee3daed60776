#pragma once
// The game update as one item of the download queue. It holds the controller weakly, so the
// queue never keeps it alive; once the controller is gone the item answers as a stale one.
#include <memory>

#include "downloads/download_item.hpp"
#include "overlay/update_controller.hpp"

namespace qlm::overlay {

class UpdateDownloadItem final : public downloads::DownloadItem {
 public:
  explicit UpdateDownloadItem(std::weak_ptr<UpdateController> controller)
      : controller_(std::move(controller)) {}

  downloads::DownloadItemInfo item_info() const override;
  std::optional<downloads::DownloadSnapshot> snapshot() override;
  bool is_running() override;
  downloads::ByteCounters byte_counters() override;
  [[nodiscard]] downloads::ItemResult resume() override;
  [[nodiscard]] downloads::ItemResult pause() override;
  [[nodiscard]] downloads::ItemResult cancel() override;

 private:
  std::weak_ptr<UpdateController> controller_;
};

}  // namespace qlm::overlay
