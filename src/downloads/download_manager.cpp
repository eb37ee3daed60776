/*
 * Orders the registered items into a queue, starts the next one when nothing runs, and carries out
 * the player's requests on single items. The items own their state: almost every method takes
 * fresh snapshots and decides from them, while the manager itself keeps just the order, the
 * current turn, the speed graph and the history. Requests look the item up by id, check its state
 * and then call the item. Items, queue and turn have separate mutexes, and the calls that start,
 * pause or cancel an item are made with none of them held.
 */
#include "downloads/download_manager.hpp"

#include <algorithm>
#include <limits>

#include "app/app_data_dir.hpp"

namespace qlm::downloads {
namespace {

bool runs(DownloadState s) { return s == DownloadState::downloading || s == DownloadState::installing; }
bool at_rest(DownloadState s) {
  return s == DownloadState::paused || s == DownloadState::queued || s == DownloadState::waiting;
}
// A paused item counts as active too: it can fill the view's active place and cannot be moved.
bool shown_active(DownloadState s) { return runs(s) || s == DownloadState::paused; }

std::unexpected<app::CodedError> code(std::string_view c) { return std::unexpected(app::CodedError(c)); }

// Comparing against the maximum minus b detects the overflow without performing it; the sum then
// stays at the maximum instead of wrapping to a small total.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

}  // namespace

std::int64_t now_unix_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A system clock set before 1970 gives 0 rather than a negative time.
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

DownloadManager::DownloadManager(DownloadHistory history, Clock clock, Monotonic monotonic)
    : history_(std::move(history)), clock_(std::move(clock)), monotonic_(std::move(monotonic)) {}

// Copies the shared pointers, so callers can use the items without the lock, and an item replaced
// meanwhile stays alive until they finish.
std::vector<DownloadManager::Handle> DownloadManager::item_handles() const {
  std::lock_guard lock(items_mutex_);
  return items_;
}

void DownloadManager::register_download_item(std::shared_ptr<DownloadItem> item) {
  std::lock_guard lock(items_mutex_);
  const auto info = item->item_info();
  // One item per game and kind: registering again replaces the earlier item.
  std::erase_if(items_, [&](const Handle& h) { return h->item_info() == info; });
  items_.push_back(std::move(item));
}

// An item may run if no other item holds the turn and no other one is running. Its own turn or its
// own running state does not stand in the way.
bool DownloadManager::download_turn_granted(const DownloadItemInfo& info) {
  {
    std::lock_guard lock(turn_mutex_);
    if (turn_ && *turn_ != info) return false;
  }
  for (const auto& item : item_handles()) {
    if (item->item_info() != info && item->is_running()) return false;
  }
  return true;
}

void DownloadManager::sample_download_graph(std::chrono::steady_clock::time_point now) {
  std::uint64_t network = 0;
  std::uint64_t disk = 0;
  for (const auto& item : item_handles()) {
    const auto counters = item->byte_counters();
    network = saturating_add(network, counters.network);
    disk = saturating_add(disk, counters.disk);
  }
  graph_.record(now, network, disk);
}

// Brings the queue in line with the items' present snapshots and returns the rows in queue order.
// It takes queue_mutex_ itself, so callers must not hold it.
std::vector<DownloadManager::Row> DownloadManager::ordered_download_rows() {
  std::vector<Row> rows;
  for (auto& item : item_handles()) {
    if (auto snapshot = item->snapshot()) rows.push_back(Row{item->item_info(), item, std::move(*snapshot)});
  }
  auto row_of = [&](const DownloadItemInfo& info) -> const Row* {
    auto found = std::ranges::find_if(rows, [&](const Row& r) { return r.info == info; });
    return found == rows.end() ? nullptr : &*found;
  };
  std::vector<Row> ordered;
  std::lock_guard lock(queue_mutex_);
  // Entries without a row go first, since the lookups below dereference row_of without a check.
  std::erase_if(queue_, [&](const DownloadItemInfo& info) { return row_of(info) == nullptr; });
  for (const auto& row : rows) {
    // Items not yet queued join at the end, in the order of their registration.
    if (std::ranges::find(queue_, row.info) == queue_.end()) queue_.push_back(row.info);
  }
  // The first entry that runs by its own trigger goes to the front; the others keep their order.
  auto running = std::ranges::find_if(
      queue_, [&](const DownloadItemInfo& info) { return runs(row_of(info)->snapshot.state); });
  // Rotating moves one entry and shifts those before it: a, b, c with c running becomes c, a, b.
  if (running != queue_.end() && running != queue_.begin()) std::rotate(queue_.begin(), running, running + 1);
  for (const auto& info : queue_) ordered.push_back(*row_of(info));
  return ordered;
}

// Starts at most one item, and only if none is running. Paused and waiting items, and queued ones
// without auto_start, are passed over.
void DownloadManager::advance_download_queue() {
  if (advancing_.test_and_set(std::memory_order_acquire)) return;  // another pass runs, or this is inside one
  struct Release {
    std::atomic_flag& flag;
    ~Release() { flag.clear(std::memory_order_release); }
  } release{advancing_};
  for (const auto& item : item_handles()) {
    if (item->is_running()) return;
  }
  const auto rows = ordered_download_rows();
  auto next = std::ranges::find_if(
      rows, [](const Row& r) { return r.snapshot.state == DownloadState::queued && r.snapshot.auto_start; });
  if (next == rows.end()) return;
  {
    std::lock_guard lock(turn_mutex_);
    // While the turn is set, download_turn_granted refuses every other item. The lock ends before
    // resume, so the item can ask for its turn during that call.
    turn_ = next->info;
  }
  (void)next->item->resume();  // the item reports the outcome in its next snapshot
  std::lock_guard lock(turn_mutex_);
  // The turn is given back whether or not resume succeeded; from here is_running tells whether the
  // item is busy.
  turn_.reset();
}

DownloadsView DownloadManager::build_downloads_view(bool auto_update) {
  // Sampling comes first, so the rate read next includes the bytes received up to this call.
  sample_download_graph(monotonic_());
  const std::uint64_t net_rate = graph_.newest_net();
  DownloadsView view;
  view.graph = graph_.copy();
  const auto rows = ordered_download_rows();
  for (const auto& row : rows) view.queue.push_back(item_view(row.info, row.snapshot, net_rate));
  // Only the front can be active: a running item has been moved there, while a paused one counts
  // only if it already stands first.
  if (!view.queue.empty() && shown_active(view.queue.front().state)) {
    view.active = std::move(view.queue.front());
    view.queue.erase(view.queue.begin());
  }
  view.completed = history_.entries();
  view.auto_update = auto_update;
  return view;
}

std::expected<DownloadManager::Found, app::CodedError> DownloadManager::find_download_item(
    std::string_view id) const {
  const auto info = parse_download_item_id(id);
  if (!info) return code(kUnknownItem);
  for (const auto& item : item_handles()) {
    if (item->item_info() != *info) continue;
    auto snapshot = item->snapshot();
    // An item with nothing to show is treated like an unknown id, so no request reaches it.
    if (!snapshot) return code(kUnknownItem);
    return Found{*info, item, std::move(*snapshot)};
  }
  return code(kUnknownItem);
}

void DownloadManager::drop_queue_entries(const DownloadItemInfo& info) {
  std::lock_guard lock(queue_mutex_);
  std::erase(queue_, info);
}

ItemResult DownloadManager::pause_download_item(std::string_view id) {
  auto found = find_download_item(id);
  if (!found) return std::unexpected(found.error());
  switch (found->snapshot.state) {
    case DownloadState::downloading:
      if (found->snapshot.pausable) return found->item->pause();
      return code(kNotPausable);
    case DownloadState::installing:
      return code(kNotPausable);
    case DownloadState::paused:
      // Already paused, so a repeated request succeeds without calling the item.
      return {};
    case DownloadState::queued:
    case DownloadState::waiting:
      return code(kNotActive);
  }
  return code(kNotActive);
}

ItemResult DownloadManager::resume_download_item(std::string_view id) {
  auto found = find_download_item(id);
  if (!found) return std::unexpected(found.error());
  if (runs(found->snapshot.state)) return {};
  return found->item->resume();
}

ItemResult DownloadManager::cancel_found(const Found& found) {
  auto cancelled = found.item->cancel();
  // The queue entry goes only after a successful cancel. An item that still gives a snapshot
  // afterwards joins again at the end.
  if (cancelled) drop_queue_entries(found.info);
  return cancelled;
}

ItemResult DownloadManager::cancel_download_item(std::string_view id) {
  auto found = find_download_item(id);
  if (!found) return std::unexpected(found.error());
  // A running item can be cancelled if it is pausable; remove_download_item below accepts only
  // items at rest.
  if (!at_rest(found->snapshot.state) && !found->snapshot.pausable) return code(kNotPausable);
  return cancel_found(*found);
}

ItemResult DownloadManager::remove_download_item(std::string_view id) {
  auto found = find_download_item(id);
  if (!found) return std::unexpected(found.error());
  if (!at_rest(found->snapshot.state)) return code(kNotPausable);
  return cancel_found(*found);
}

ItemResult DownloadManager::move_download_item(std::string_view id, std::uint32_t index) {
  auto found = find_download_item(id);
  if (!found) return std::unexpected(found.error());
  if (shown_active(found->snapshot.state)) return code(kNotActive);
  // Called before the lock below, because it locks queue_mutex_ itself.
  const auto rows = ordered_download_rows();
  std::lock_guard lock(queue_mutex_);
  auto entry = std::ranges::find(queue_, found->info);
  if (entry == queue_.end()) return code(kUnknownItem);
  queue_.erase(entry);
  // The head is read from the queue as it stands under the lock (the rows are older: another
  // pass may have dropped or reordered entries since), and the place never lies past the end.
  const auto front_row =
      queue_.empty() ? rows.end()
                     : std::ranges::find_if(rows, [&](const Row& r) { return r.info == queue_.front(); });
  const std::uint64_t head = front_row != rows.end() && shown_active(front_row->snapshot.state) ? 1 : 0;
  const std::uint64_t left = queue_.size();
  // Index 0 means the first place after an active head. With an active head and three entries
  // left, index 0 gives position 1 and index 10 gives 3, the end.
  const std::uint64_t position = std::min(std::max(std::min(head + index, left), head), left);
  queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(position), found->info);
  return {};
}

ItemResult DownloadManager::start_download_now(std::string_view id) {
  auto found = find_download_item(id);
  if (!found) return std::unexpected(found.error());
  if (runs(found->snapshot.state)) return {};
  for (const auto& item : item_handles()) {
    if (item->item_info() == found->info || !item->is_running()) continue;
    const auto snapshot = item->snapshot();
    // Refused before the queue is touched, so a busy item that cannot pause leaves the order as it
    // was.
    if (!snapshot || !snapshot->pausable) return code(kBusy);
    if (auto paused = item->pause(); !paused) return paused;
    break;
  }
  {
    std::lock_guard lock(queue_mutex_);
    std::erase(queue_, found->info);
    // The front place makes the item first in the order even before its snapshot shows it running.
    queue_.insert(queue_.begin(), found->info);
  }
  return found->item->resume();
}

std::shared_ptr<DownloadManager> new_downloads_state() {
  std::optional<std::filesystem::path> folder;
  // Without an application-data folder the history is kept in memory only.
  if (auto data = app::app_data_dir()) folder = *data / "downloads";
  return std::make_shared<DownloadManager>(DownloadHistory::load(std::move(folder)));
}

}  // namespace qlm::downloads
