#pragma once
// The download queue: the managed state `DownloadManager` (command parameter `downloads`). Every
// long job registers as a DownloadItem; the manager decides which may run (one turn: an item
// starts only when nobody else holds the turn and no other item runs), starts the next queued
// item when nothing runs, steers items for the player, keeps the speed graph and answers the
// downloads screens with one DownloadsView. It also holds the history and the clock stamping it.
//
// Owners of items call, after every progress event they emit: sample_download_graph(now), then
// advance_download_queue(). Those calls are the queue's only trigger: no timer advances it.
//
// Locks: the items, the queue, the graph, the turn and the history each have their own, none is
// held with another, and none is held while an item's operation runs (registration calls
// item_info under the items lock), so items may call back into the manager from any operation.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "downloads/download_history.hpp"
#include "downloads/download_item.hpp"
#include "downloads/downloads_view.hpp"
#include "downloads/speed_graph.hpp"

namespace qlm::downloads {

inline constexpr std::string_view kUnknownItem = "CORE_DOWNLOAD_UNKNOWN_ITEM";
inline constexpr std::string_view kNotPausable = "CORE_DOWNLOAD_NOT_PAUSABLE";
inline constexpr std::string_view kNotActive = "CORE_DOWNLOAD_NOT_ACTIVE";
inline constexpr std::string_view kBusy = "CORE_DOWNLOAD_BUSY";

// Whole seconds since 1970 UTC; 0 before that instant or beyond the signed 64-bit range.
std::int64_t now_unix_seconds();

class DownloadManager {
 public:
  using Clock = std::function<std::int64_t()>;
  using Monotonic = std::function<std::chrono::steady_clock::time_point()>;

  explicit DownloadManager(DownloadHistory history, Clock clock = downloads::now_unix_seconds,
                           Monotonic monotonic = std::chrono::steady_clock::now);

  DownloadHistory& history() { return history_; }
  // The clock that stamps history entries.
  std::int64_t now_unix_seconds() const { return clock_(); }

  // Replaces any item of the same identity; the new one joins the registration order at its end.
  void register_download_item(std::shared_ptr<DownloadItem> item);
  bool download_turn_granted(const DownloadItemInfo& info);
  void sample_download_graph(std::chrono::steady_clock::time_point now);
  void advance_download_queue();
  DownloadsView build_downloads_view(bool auto_update);

  [[nodiscard]] ItemResult pause_download_item(std::string_view id);
  [[nodiscard]] ItemResult resume_download_item(std::string_view id);
  [[nodiscard]] ItemResult cancel_download_item(std::string_view id);
  [[nodiscard]] ItemResult remove_download_item(std::string_view id);
  [[nodiscard]] ItemResult move_download_item(std::string_view id, std::uint32_t index);
  [[nodiscard]] ItemResult start_download_now(std::string_view id);

 private:
  using Handle = std::shared_ptr<DownloadItem>;
  struct Row {
    DownloadItemInfo info;
    Handle item;
    DownloadSnapshot snapshot;
  };
  struct Found {
    DownloadItemInfo info;
    Handle item;
    DownloadSnapshot snapshot;
  };

  std::vector<Handle> item_handles() const;
  std::vector<Row> ordered_download_rows();
  [[nodiscard]] std::expected<Found, app::CodedError> find_download_item(std::string_view id) const;
  void drop_queue_entries(const DownloadItemInfo& info);
  [[nodiscard]] ItemResult cancel_found(const Found& found);

  DownloadHistory history_;
  Clock clock_;
  Monotonic monotonic_;
  mutable std::mutex items_mutex_;
  std::vector<Handle> items_;
  std::mutex queue_mutex_;
  std::vector<DownloadItemInfo> queue_;
  SpeedGraph graph_;
  std::mutex turn_mutex_;
  std::optional<DownloadItemInfo> turn_;
  // Taken by a queue pass: only ever tried, never waited for, and also tried from inside a pass
  // (an item's resume emits a progress event), so a flag rather than a mutex.
  std::atomic_flag advancing_;
};

// Setup's constructor: the history lives in the application-data folder's "downloads" folder
// (in memory only when that folder cannot be resolved).
std::shared_ptr<DownloadManager> new_downloads_state();

}  // namespace qlm::downloads
