/*
 * Declares the plain records behind a downloads reply and their encoding as named fields.
 * item_view makes a DownloadItemView from an item's snapshot, DownloadsView gathers such rows, and
 * the RecordForm specialisations pair the members with the names used in the encoded record.
 */
#pragma once
// The one reply of every downloads command: the active item, the queue behind it, the history,
// the speed graph and the automatic-update setting.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/record_codec.hpp"
#include "downloads/download_history.hpp"
#include "downloads/download_item.hpp"
#include "downloads/speed_graph.hpp"

namespace qlm::downloads {

struct DownloadItemView {
  std::string id;
  std::string game_id;
  OperationKind kind = OperationKind::install;
  DownloadState state = DownloadState::queued;
  std::uint64_t done_bytes = 0;
  // While this is 0, download_percent stays 0, eta_seconds stays empty and done_bytes is passed on
  // unclamped.
  std::uint64_t total_bytes = 0;
  std::uint8_t download_percent = 0;
  std::uint8_t install_percent = 0;
  // Whole seconds, rounded up; empty unless the item is downloading with a nonzero total and a
  // nonzero network rate.
  std::optional<std::uint64_t> eta_seconds;
  bool pausable = false;
  std::optional<std::string> reason;
  std::optional<std::string> version;
  bool mandatory = false;
};

struct DownloadsView {
  std::optional<DownloadItemView> active;
  std::vector<DownloadItemView> queue;
  std::vector<Completed> completed;
  DownloadGraph graph;
  bool auto_update = true;
};

// One row of the view from an item's snapshot; `net_rate` is the newest network rate.
DownloadItemView item_view(const DownloadItemInfo& info, const DownloadSnapshot& snapshot,
                           std::uint64_t net_rate);

}  // namespace qlm::downloads

// The field names are separate strings, so renaming a member leaves the record's name as it was,
// and a new member has to be listed here as well.
template <>
struct qlm::app::RecordForm<qlm::downloads::DownloadItemView> {
  using T = qlm::downloads::DownloadItemView;
  static constexpr std::string_view name = "DownloadItemView";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("gameId", &T::game_id),
      field("kind", &T::kind),
      field("state", &T::state),
      field("doneBytes", &T::done_bytes),
      field("totalBytes", &T::total_bytes),
      field("downloadPercent", &T::download_percent),
      field("installPercent", &T::install_percent),
      field("etaSeconds", &T::eta_seconds),
      field("pausable", &T::pausable),
      field("reason", &T::reason),
      field("version", &T::version),
      field("mandatory", &T::mandatory),
  };
};

// Stands after the row's form because this record holds rows: an explicit specialisation has to be
// declared before the first use that would instantiate it.
template <>
struct qlm::app::RecordForm<qlm::downloads::DownloadsView> {
  using T = qlm::downloads::DownloadsView;
  static constexpr std::string_view name = "DownloadsView";
  static constexpr bool strict = true;
  static constexpr auto fields =
      std::tuple{field("active", &T::active), field("queue", &T::queue), field("completed", &T::completed),
                 field("graph", &T::graph), field("autoUpdate", &T::auto_update)};
};
