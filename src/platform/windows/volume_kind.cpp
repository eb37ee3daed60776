#include "platform/volume_kind.hpp"

#include <windows.h>

#include <string>

namespace qlm::platform {

// The drive type of the volume that holds the open file: its volume path from the handle, then
// the type of that volume's root.
VolumeKind volume_kind(NativeFile fd) noexcept {
  if (fd == kNoFile) return VolumeKind::unknown;
  const auto handle = reinterpret_cast<HANDLE>(fd);
  wchar_t path[MAX_PATH + 1] = {};
  std::wstring root;
  // The drive form first ("\\?\C:\..."; shares as "\\?\UNC\..."), else the volume's GUID
  // form, for volumes mounted in a folder without a letter of their own.
  DWORD n = GetFinalPathNameByHandleW(handle, path, MAX_PATH, VOLUME_NAME_DOS);
  if (n > 0 && n < MAX_PATH) {
    const std::wstring full(path, n);
    if (full.starts_with(L"\\\\?\\UNC\\")) return VolumeKind::remote;
    if (full.size() >= 7 && full.starts_with(L"\\\\?\\") && full[5] == L':') root = full.substr(4, 3);
  }
  if (root.empty()) {
    n = GetFinalPathNameByHandleW(handle, path, MAX_PATH, VOLUME_NAME_GUID);
    if (n == 0 || n >= MAX_PATH) return VolumeKind::unknown;
    const std::wstring full(path, n);
    const auto end = full.find(L'\\', 4);
    root = end == std::wstring::npos ? full + L"\\" : full.substr(0, end + 1);
  }
  switch (GetDriveTypeW(root.c_str())) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE: return VolumeKind::local;
    case DRIVE_REMOTE: return VolumeKind::remote;
    case DRIVE_CDROM:
    case DRIVE_RAMDISK: return VolumeKind::optical_or_memory;
    default: return VolumeKind::unknown;
  }
}

std::uint8_t is_remote_volume(NativeFile fd) noexcept {
  switch (volume_kind(fd)) {
    case VolumeKind::unknown: return 2;
    case VolumeKind::remote: return 1;
    default: return 0;
  }
}

}  // namespace qlm::platform
