/*
 * Finds the free space for a path that may not exist yet by climbing to the nearest ancestor whose
 * attributes can be read: with only C:\Games present, C:\Games\New\Data is answered for C:\Games.
 */
#include "platform/free_space.hpp"

#include <windows.h>

namespace qlm::platform {

FreeSpace free_disk_space(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  while (true) {
    const DWORD attributes = GetFileAttributesW(current.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      // The bytes available to the calling user: quotas already taken off.
      ULARGE_INTEGER available{};
      if (!GetDiskFreeSpaceExW(current.c_str(), &available, nullptr, nullptr)) return {false, 0};
      return {true, available.QuadPart};
    }
    // A bare root has no parent left to try.
    if (!current.has_relative_path()) return {false, 0};
    std::filesystem::path parent = current.parent_path();
    if (parent == current || parent.empty()) return {false, 0};
    current = std::move(parent);
  }
}

}  // namespace qlm::platform
