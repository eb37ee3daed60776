#include "platform/volume_kind.hpp"

#include <windows.h>
#include <winternl.h>

#include <optional>
#include <string>

namespace qlm::platform {
namespace {

// FILE_REMOTE_DEVICE and FILE_REMOTE_DEVICE_VSMB.
constexpr ULONG kRemoteCharacteristics = 0x80010;

// The device's characteristics, as the file system of the open file reports them.
std::optional<ULONG> device_characteristics(HANDLE handle) noexcept {
  FILE_FS_DEVICE_INFORMATION info{};
  IO_STATUS_BLOCK status{};
  if (NtQueryVolumeInformationFile(handle, &status, &info, sizeof info, FileFsDeviceInformation) < 0)
    return std::nullopt;
  return info.Characteristics;
}

}  // namespace

// The drive type of the volume that holds the open file: its volume path from the handle, then
// the type of that volume's root.
VolumeKind volume_kind(NativeFile fd) noexcept {
  if (fd == kNoFile) return VolumeKind::unknown;
  const auto handle = reinterpret_cast<HANDLE>(fd);
  // A share mounted in a folder of a local drive is remote all the same: the device says so.
  if (auto characteristics = device_characteristics(handle);
      characteristics && (*characteristics & kRemoteCharacteristics) != 0)
    return VolumeKind::remote;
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
    case DRIVE_REMOVABLE:
      return VolumeKind::local;
    case DRIVE_REMOTE:
      return VolumeKind::remote;
    case DRIVE_CDROM:
    case DRIVE_RAMDISK:
      return VolumeKind::optical_or_memory;
    default:
      return VolumeKind::unknown;
  }
}

std::uint8_t is_remote_volume(NativeFile fd) noexcept {
  if (fd == kNoFile) return 2;
  const auto characteristics = device_characteristics(reinterpret_cast<HANDLE>(fd));
  if (!characteristics) return 2;
  return (*characteristics & kRemoteCharacteristics) != 0 ? 1 : 0;
}

}  // namespace qlm::platform
