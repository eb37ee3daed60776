/*
 * Looks for links from the game folder down to a file and its staging siblings, changing nothing
 * on disk. check_no_links descends through open folder handles and turns each entry's state into a
 * LinkCheck through from_info. It stops at the first answer other than Clear, or with Clear at the
 * first folder that does not exist. The answer describes the moment of the look and holds nothing
 * in place afterwards.
 */
#include "files/link_check.hpp"

#include <memory>

#include "files/folder_walk.hpp"
#include "files/game_paths.hpp"
#include "platform/folder_path.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::files {
namespace {

LinkCheck from_info(const std::expected<platform::EntryInfo, std::error_code>& info) {
  if (!info) {
    const auto e = info.error();
    // not_a_directory means that a parent in the path is a plain file, so the entry cannot exist
    // and counts as absent.
    return e == std::errc::no_such_file_or_directory || e == std::errc::not_a_directory
               ? LinkCheck::Clear
               : LinkCheck::Unreadable;
  }
  return info->kind == platform::EntryKind::link ? LinkCheck::Link : LinkCheck::Clear;
}

LinkCheck classify_at(platform::NativeFile dir, const std::string& name) {
  return from_info(platform::entry_info_at(dir, name));
}

}  // namespace

std::string_view link_check_name(LinkCheck check) noexcept {
  switch (check) {
    case LinkCheck::Unreadable:
      return "unreadable";
    case LinkCheck::Link:
      return "link";
    case LinkCheck::Clear:
      return "clear";
  }
  return "unreadable";
}

LinkCheck classify_path(const platform::NormalFolder& path) { return from_info(platform::entry_info(path)); }

LinkCheck check_no_links(const platform::NormalFolder& game_folder, std::string_view relative) {
  if (const auto top = classify_path(game_folder); top != LinkCheck::Clear) return top;
  auto folder = open_folder_no_follow(game_folder);
  if (!folder) {
    // Gone since it was looked at: nothing below it exists either.
    if (folder.error() == std::errc::no_such_file_or_directory) return LinkCheck::Clear;
    // The folder was Clear a moment ago, so it is classified again to tell one swapped for a link
    // from one that cannot be opened.
    return classify_path(game_folder) == LinkCheck::Link ? LinkCheck::Link : LinkCheck::Unreadable;
  }
  std::shared_ptr<const FolderFd> current = std::move(*folder);
  std::size_t start = 0;
  for (;;) {
    const auto slash = relative.find('/', start);
    const std::string name(
        relative.substr(start, slash == std::string_view::npos ? relative.npos : slash - start));
    if (slash == std::string_view::npos) {
      // The empty suffix comes first and stands for the file itself: "x.dll" is looked at before
      // "x.dll.qlmpart".
      for (std::string_view suffix : {std::string_view{}, kPartSuffix, kNewSuffix, kBakSuffix}) {
        if (const auto check = classify_at(current->fd(), name + std::string(suffix));
            check != LinkCheck::Clear) {
          return check;
        }
      }
      return LinkCheck::Clear;
    }
    const auto info = platform::entry_info_at(current->fd(), name);
    if (const auto check = from_info(info); check != LinkCheck::Clear) return check;
    // A missing entry and a plain file both passed from_info as Clear, and neither can be opened
    // as a folder for the next segment.
    if (!info || info->kind != platform::EntryKind::folder) return LinkCheck::Clear;  // nothing below exists
    auto fd = platform::open_folder_at(current->fd(), name);
    if (!fd) {
      // The entry was a folder when looked at; this error means that a link has taken its place
      // since.
      if (fd.error() == std::errc::too_many_symbolic_link_levels) return LinkCheck::Link;
      return fd.error() == std::errc::no_such_file_or_directory ? LinkCheck::Clear : LinkCheck::Unreadable;
    }
    current = std::make_shared<const FolderFd>(fd->release(), current->path() / platform::utf8_path(name));
    start = slash + 1;
  }
}

}  // namespace qlm::files
