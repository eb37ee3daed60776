/*
 * Translates operation kinds and states into their spellings and builds or parses item ids. The
 * spelling tables are indexed by the enumerator's number, so their order must follow the enums.
 */
#include "downloads/download_item.hpp"

namespace qlm::downloads {

std::string_view operation_kind_text(OperationKind kind) noexcept {
  return app::EnumForm<OperationKind>::spellings[static_cast<std::size_t>(kind)];
}

std::string_view download_state_text(DownloadState state) noexcept {
  return app::EnumForm<DownloadState>::spellings[static_cast<std::size_t>(state)];
}

std::string download_item_id(const DownloadItemInfo& info) {
  return info.game_id + "." + std::string(operation_kind_text(info.kind));
}

std::optional<DownloadItemInfo> parse_download_item_id(std::string_view id) {
  // The first full stop divides the id; "a.b.update" leaves "b.update" as the kind, which matches
  // no spelling and gives none.
  const auto dot = id.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 32) return std::nullopt;
  const auto game = id.substr(0, dot);
  for (char c : game) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return std::nullopt;
  }
  const auto kind = id.substr(dot + 1);
  const auto& names = app::EnumForm<OperationKind>::spellings;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (kind == names[i]) return DownloadItemInfo{std::string(game), static_cast<OperationKind>(i)};
  }
  return std::nullopt;
}

}  // namespace qlm::downloads
