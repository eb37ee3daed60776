/*
 * Turns one item's snapshot into the row shown on the downloads screens, clamping byte counts and
 * percentages so that inconsistent totals cannot show more than 100 percent.
 */
#include "downloads/downloads_view.hpp"

#include <algorithm>

namespace qlm::downloads {

DownloadItemView item_view(const DownloadItemInfo& info, const DownloadSnapshot& snapshot,
                           std::uint64_t net_rate) {
  DownloadItemView view;
  view.id = download_item_id(info);
  view.game_id = info.game_id;
  view.kind = info.kind;
  view.state = snapshot.state;
  const std::uint64_t total = snapshot.total_bytes;
  view.done_bytes = total != 0 ? std::min(snapshot.done_bytes, total) : snapshot.done_bytes;
  view.total_bytes = total;
  if (total != 0) {
    // The 128-bit product cannot overflow for a 64-bit count; the division rounds down, so 999 of
    // 1000 bytes gives 99.
    view.download_percent =
        static_cast<std::uint8_t>(static_cast<unsigned __int128>(view.done_bytes) * 100 / total);
  }
  view.install_percent = std::min<std::uint8_t>(snapshot.install_percent, 100);
  if (snapshot.state == DownloadState::downloading && total != 0 && net_rate != 0) {
    const std::uint64_t left = total - view.done_bytes;
    // Rounds up: 10 bytes left at 4 per second gives 2 + 1 = 3 seconds.
    view.eta_seconds = left / net_rate + (left % net_rate != 0 ? 1 : 0);
  }
  view.pausable = snapshot.pausable;
  view.reason = snapshot.reason;
  view.version = snapshot.version;
  view.mandatory = snapshot.mandatory;
  return view;
}

}  // namespace qlm::downloads
