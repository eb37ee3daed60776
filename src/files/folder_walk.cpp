#include "files/folder_walk.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/link_check.hpp"
#include "platform/folder_path.hpp"

namespace qlm::files {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::error_code last_error() { return {errno, std::system_category()}; }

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

// Tells a link from other failures of an O_NOFOLLOW | O_DIRECTORY open.
LinkCheck failed_open_reason(int dir, const char* name) {
  struct stat info {};
  if (::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) return LinkCheck::Link;
  return LinkCheck::Unreadable;
}

}  // namespace

FolderFd::~FolderFd() {
  if (fd_ >= 0) ::close(fd_);
}

FileSpot FileSpot::sibling(std::string_view suffix) const {
  FileSpot out{folder, name + std::string(suffix), path};
  out.path += std::string(suffix);
  return out;
}

std::expected<struct stat, std::error_code> FileSpot::stat_no_follow() const {
  struct stat info {};
  if (::fstatat(folder->fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(last_error());
  return info;
}

std::expected<SharedFolder, std::error_code> open_folder_no_follow(const std::filesystem::path& requested) {
  const auto path = platform::normal_folder_path(requested);
  const int fd = ::open(path.empty() ? "." : path.c_str(), kFolderFlags);
  if (fd < 0) return std::unexpected(last_error());
  return std::make_shared<const FolderFd>(fd, path);
}

std::expected<FileSpot, std::error_code> spot_of_path(const std::filesystem::path& requested) {
  const auto path = platform::normal_folder_path(requested);
  auto folder = open_folder_no_follow(path.parent_path());
  if (!folder) return std::unexpected(folder.error());
  return FileSpot{std::move(*folder), path.filename().string(), path};
}

std::expected<FileSpot, WalkFailure> walk_to_game_file(const std::filesystem::path& requested_folder,
                                                       std::string_view relative, bool create) {
  const auto game_folder = platform::normal_folder_path(requested_folder);
  if (create) {
    std::error_code ec;
    std::filesystem::create_directories(game_folder, ec);
    if (ec) return std::unexpected(WalkFailure{LinkCheck::Clear, ec});
  }
  auto folder = open_folder_no_follow(game_folder);
  if (!folder) {
    const auto reason = classify_path(game_folder) == LinkCheck::Link ? LinkCheck::Link : LinkCheck::Unreadable;
    return std::unexpected(WalkFailure{reason, folder.error()});
  }
  SharedFolder current = std::move(*folder);
  std::filesystem::path path = game_folder;
  const auto parts = segments(relative);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string name(parts[i]);
    path /= name;
    int fd = ::openat(current->fd(), name.c_str(), kFolderFlags);
    if (fd < 0 && errno == ENOENT && create) {
      if (::mkdirat(current->fd(), name.c_str(), 0755) != 0 && errno != EEXIST) {
        return std::unexpected(WalkFailure{LinkCheck::Clear, last_error()});
      }
      fd = ::openat(current->fd(), name.c_str(), kFolderFlags);
    }
    if (fd < 0) {
      const auto error = last_error();
      return std::unexpected(WalkFailure{failed_open_reason(current->fd(), name.c_str()), error});
    }
    current = std::make_shared<const FolderFd>(fd, path);
  }
  path /= std::string(parts.back());
  return FileSpot{std::move(current), std::string(parts.back()), std::move(path)};
}

bool same_folder(int a, int b) noexcept {
  struct stat x {}, y {};
  return ::fstat(a, &x) == 0 && ::fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace qlm::files
