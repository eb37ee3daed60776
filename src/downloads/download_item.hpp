#pragma once
// One long job of the launcher as the download queue sees it (the base install, its repair, the
// game update). The queue never downloads anything itself: it asks items about themselves and
// tells them to resume, pause or cancel.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "app/record_codec.hpp"

namespace qlm::downloads {

enum class OperationKind : std::uint8_t { install = 0, update = 1, repair = 2 };

std::string_view operation_kind_text(OperationKind kind) noexcept;

// Who an item is: a game and what it does there. Queue entries and the turn are infos.
struct DownloadItemInfo {
  std::string game_id;
  OperationKind kind = OperationKind::install;
  friend bool operator==(const DownloadItemInfo&, const DownloadItemInfo&) = default;
};

// "gravewind.update"
std::string download_item_id(const DownloadItemInfo& info);
// The info of an id: 1 to 32 of a-z, 0-9 and "-", a full stop, then "install", "update" or
// "repair"; none for anything else.
std::optional<DownloadItemInfo> parse_download_item_id(std::string_view id);

enum class DownloadState : std::uint8_t {
  downloading = 0,  // runs and moves bytes
  installing = 1,   // runs a step that cannot be interrupted
  paused = 2,       // stopped, resumable
  queued = 3,       // waits for its turn
  waiting = 4,      // held back by the condition in `reason`; never started by the queue
};

std::string_view download_state_text(DownloadState state) noexcept;

struct DownloadSnapshot {
  std::optional<std::string> version;
  std::uint64_t done_bytes = 0;
  std::uint64_t total_bytes = 0;  // 0 when unknown
  std::optional<std::string> reason;
  bool pausable = false;
  bool mandatory = false;
  bool auto_start = false;
  DownloadState state = DownloadState::queued;
  std::uint8_t install_percent = 0;
};

// Running totals for the speed graph: bytes received from the network, bytes stored on disk.
struct ByteCounters {
  std::uint64_t network = 0;
  std::uint64_t disk = 0;
};

// Ok, or the item's own coded error.
using ItemResult = std::expected<void, app::CodedError>;

// Items hold their owner weakly: once it is gone they answer no snapshot, not running, zero
// counters and "CORE_DOWNLOAD_UNKNOWN_ITEM". Every operation may be called from any thread;
// resume starts the work on the item's own thread and returns, pause only asks it to stop.
class DownloadItem {
 public:
  virtual ~DownloadItem() = default;
  virtual DownloadItemInfo item_info() const = 0;
  // None: nothing to show now (left out of the view and the queue).
  virtual std::optional<DownloadSnapshot> snapshot() = 0;
  virtual bool is_running() = 0;
  virtual ByteCounters byte_counters() = 0;
  [[nodiscard]] virtual ItemResult resume() = 0;
  [[nodiscard]] virtual ItemResult pause() = 0;
  [[nodiscard]] virtual ItemResult cancel() = 0;
};

}  // namespace qlm::downloads

template <>
struct qlm::app::EnumForm<qlm::downloads::OperationKind> {
  static constexpr std::array<std::string_view, 3> spellings{"install", "update", "repair"};
};
template <>
struct qlm::app::EnumForm<qlm::downloads::DownloadState> {
  static constexpr std::array<std::string_view, 5> spellings{"downloading", "installing", "paused", "queued",
                                                             "waiting"};
};
