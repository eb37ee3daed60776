/*
 * Reports the bytes available to ordinary users on the file system holding a path, climbing to the
 * nearest ancestor that stat accepts.
 */
#include "platform/free_space.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace qlm::platform {

FreeSpace free_disk_space(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  while (true) {
    struct stat st {};
    if (::stat(current.c_str(), &st) == 0) {
      struct statvfs vfs {};
      if (::statvfs(current.c_str(), &vfs) != 0) return {false, 0};
      // f_bavail honours the blocks reserved for the superuser, as a quota would.
      return {true, static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize)};
    }
    if (!current.has_relative_path()) return {false, 0};
    std::filesystem::path parent = current.parent_path();
    // A relative path can run out: with "games/new" and "games" both absent, the next parent is
    // empty.
    if (parent == current || parent.empty()) return {false, 0};
    current = std::move(parent);
  }
}

}  // namespace qlm::platform
