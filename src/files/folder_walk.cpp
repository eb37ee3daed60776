/*
 * Turns a path into an open folder plus a name, so that later work can go through the folder's
 * handle. walk_to_game_file opens the game folder, then opens each further folder relative to the
 * one before it, and hands back the last one with the final name still unopened. spot_of_path does
 * the same in one step for a full path. The FolderFd in a spot is shared, so the handle stays open
 * as long as a spot or one of its siblings holds it.
 */
#include "files/folder_walk.hpp"

#include <vector>

#include "files/link_check.hpp"
#include "platform/folder_path.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::files {
namespace {

// Splits at each "/" and keeps empty pieces: "a//b" gives "a", "", "b", and an empty text gives
// one empty piece. The result therefore has at least one element, which the walk relies on when it
// takes back().
std::vector<std::string_view> segments(std::string_view relative) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const auto slash = relative.find('/', start);
    const auto end = slash == std::string_view::npos ? relative.size() : slash;
    out.push_back(relative.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// Tells a link from other failures of a folder open that does not follow links.
LinkCheck failed_open_reason(platform::NativeFile dir, std::string_view name) {
  auto info = platform::entry_info_at(dir, name);
  if (info && info->kind == platform::EntryKind::link) return LinkCheck::Link;
  return LinkCheck::Unreadable;
}

}  // namespace

FolderFd::~FolderFd() { platform::close_native_file(fd_); }

FileSpot FileSpot::sibling(std::string_view suffix) const {
  FileSpot out{folder, name + std::string(suffix), path};
  out.path += platform::utf8_path(suffix);
  return out;
}

std::expected<platform::EntryInfo, std::error_code> FileSpot::stat_no_follow() const {
  return platform::entry_info_at(folder->fd(), name);
}

[[nodiscard]] std::expected<SharedFolder, std::error_code> open_folder_no_follow(
    const platform::NormalFolder& path) {
  auto fd = platform::open_folder(path);
  if (!fd) return std::unexpected(fd.error());
  return std::make_shared<const FolderFd>(fd->release(), path.path());
}

[[nodiscard]] std::expected<FileSpot, std::error_code> spot_of_path(const std::filesystem::path& requested) {
  const platform::NormalFolder path(requested);
  auto folder = open_folder_no_follow(path.parent());
  if (!folder) return std::unexpected(folder.error());
  return FileSpot{std::move(*folder), platform::path_utf8(path.path().filename()), path.path()};
}

[[nodiscard]] std::expected<FileSpot, WalkFailure> walk_to_game_file(
    const platform::NormalFolder& game_folder, std::string_view relative, bool create) {
  if (create) {
    std::error_code ec;
    // Follows links like any path call; the open below is what refuses a game folder that is
    // itself a link.
    std::filesystem::create_directories(game_folder, ec);
    if (ec) return std::unexpected(WalkFailure{LinkCheck::Clear, ec});
  }
  auto folder = open_folder_no_follow(game_folder);
  if (!folder) {
    const auto reason =
        classify_path(game_folder) == LinkCheck::Link ? LinkCheck::Link : LinkCheck::Unreadable;
    return std::unexpected(WalkFailure{reason, folder.error()});
  }
  SharedFolder current = std::move(*folder);
  std::filesystem::path path = game_folder.path();
  const auto parts = segments(relative);
  // Stops before the last segment: for "a/b/c.pak" it opens "a" and "b" and leaves "c.pak" to the
  // caller.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string name(parts[i]);
    path /= platform::utf8_path(name);
    auto fd = platform::open_folder_at(current->fd(), name);
    if (!fd && fd.error() == std::errc::no_such_file_or_directory && create) {
      if (auto made = platform::make_folder_at(current->fd(), name);
          !made && made.error() != std::errc::file_exists) {
        return std::unexpected(WalkFailure{LinkCheck::Clear, made.error()});
      }
      fd = platform::open_folder_at(current->fd(), name);
    }
    if (!fd) return std::unexpected(WalkFailure{failed_open_reason(current->fd(), name), fd.error()});
    // Replacing the only holder closes the folder before it, so the walk keeps one folder open at
    // a time.
    current = std::make_shared<const FolderFd>(fd->release(), path);
  }
  // The last name is not looked at, so it may be missing, a folder or a link.
  path /= platform::utf8_path(parts.back());
  return FileSpot{std::move(current), std::string(parts.back()), std::move(path)};
}

// False also when either handle cannot be queried, so false does not prove that the folders
// differ.
bool same_folder(platform::NativeFile a, platform::NativeFile b) noexcept {
  auto x = platform::entry_info(a);
  auto y = platform::entry_info(b);
  return x && y && x->id == y->id;
}

}  // namespace qlm::files
