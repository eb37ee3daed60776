#include "files/link_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "files/folder_walk.hpp"
#include "files/game_paths.hpp"
#include "platform/folder_path.hpp"

namespace qlm::files {
namespace {

LinkCheck from_stat(int result, const struct stat& info) {
  if (result != 0) return errno == ENOENT || errno == ENOTDIR ? LinkCheck::Clear : LinkCheck::Unreadable;
  return S_ISLNK(info.st_mode) ? LinkCheck::Link : LinkCheck::Clear;
}

LinkCheck classify_at(int dir, const std::string& name) {
  struct stat info {};
  return from_stat(::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW), info);
}

}  // namespace

std::string_view link_check_name(LinkCheck check) noexcept {
  switch (check) {
    case LinkCheck::Unreadable: return "unreadable";
    case LinkCheck::Link: return "link";
    case LinkCheck::Clear: return "clear";
  }
  return "unreadable";
}

LinkCheck classify_path(const std::filesystem::path& path) {
  struct stat info {};
  return from_stat(::lstat(platform::normal_folder_path(path).c_str(), &info), info);
}

LinkCheck check_no_links(const std::filesystem::path& requested_folder, std::string_view relative) {
  const auto game_folder = platform::normal_folder_path(requested_folder);
  if (const auto top = classify_path(game_folder); top != LinkCheck::Clear) return top;
  auto folder = open_folder_no_follow(game_folder);
  if (!folder) {
    // Gone since it was looked at: nothing below it exists either.
    if (folder.error() == std::errc::no_such_file_or_directory) return LinkCheck::Clear;
    return classify_path(game_folder) == LinkCheck::Link ? LinkCheck::Link : LinkCheck::Unreadable;
  }
  std::shared_ptr<const FolderFd> current = std::move(*folder);
  std::size_t start = 0;
  for (;;) {
    const auto slash = relative.find('/', start);
    const std::string name(relative.substr(start, slash == std::string_view::npos ? relative.npos : slash - start));
    if (slash == std::string_view::npos) {
      for (std::string_view suffix : {std::string_view{}, kPartSuffix, kNewSuffix, kBakSuffix}) {
        if (const auto check = classify_at(current->fd(), name + std::string(suffix)); check != LinkCheck::Clear) {
          return check;
        }
      }
      return LinkCheck::Clear;
    }
    struct stat info {};
    const int result = ::fstatat(current->fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW);
    if (const auto check = from_stat(result, info); check != LinkCheck::Clear) return check;
    if (result != 0 || !S_ISDIR(info.st_mode)) return LinkCheck::Clear;  // nothing below exists
    const int fd = ::openat(current->fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? LinkCheck::Link : errno == ENOENT ? LinkCheck::Clear : LinkCheck::Unreadable;
    current = std::make_shared<const FolderFd>(fd, current->path() / name);
    start = slash + 1;
  }
}

}  // namespace qlm::files
