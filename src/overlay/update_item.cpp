#include "overlay/update_item.hpp"

#include "downloads/download_manager.hpp"
#include "overlay/update_view.hpp"

namespace qlm::overlay {
namespace {

std::unexpected<app::CodedError> unknown() {
  return std::unexpected(app::CodedError(downloads::kUnknownItem));
}

}  // namespace

downloads::DownloadItemInfo UpdateDownloadItem::item_info() const {
  return {"gravewind", downloads::OperationKind::update};
}

std::optional<downloads::DownloadSnapshot> UpdateDownloadItem::snapshot() {
  auto controller = controller_.lock();
  if (!controller) return std::nullopt;
  return update_item_snapshot(*controller);
}

bool UpdateDownloadItem::is_running() {
  auto controller = controller_.lock();
  if (!controller) return false;
  auto held = controller->lock();
  return controller->view().state != JobState::idle;
}

downloads::ByteCounters UpdateDownloadItem::byte_counters() {
  auto controller = controller_.lock();
  if (!controller) return {};
  return {controller->received_total.load(), controller->written_total.load()};
}

downloads::ItemResult UpdateDownloadItem::resume() {
  auto controller = controller_.lock();
  if (!controller) return unknown();
  return start_update(controller, true);
}

downloads::ItemResult UpdateDownloadItem::pause() {
  auto controller = controller_.lock();
  if (!controller) return unknown();
  return pause_update(*controller);
}

downloads::ItemResult UpdateDownloadItem::cancel() {
  auto controller = controller_.lock();
  if (!controller) return unknown();
  return cancel_update(*controller);
}

}  // namespace qlm::overlay
