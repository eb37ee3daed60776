#include "platform/volume_kind.hpp"

#include <sys/vfs.h>

namespace qlm::platform {
namespace {

// File system magic numbers (statfs f_type).
constexpr unsigned long kRemote[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x5346414F,  // AFS
    0x73757245,  // CODA
    0x00C36400,  // Ceph
    0x01021997,  // 9P
    0x47504653,  // GPFS
    0x0BD00BD0,  // Lustre
};
constexpr unsigned long kOpticalOrMemory[] = {
    0x9660,      // ISO 9660
    0x15013346,  // UDF
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
};

}  // namespace

VolumeKind volume_kind(NativeFile fd) noexcept {
  struct statfs info {};
  if (::fstatfs(static_cast<int>(fd), &info) != 0) return VolumeKind::unknown;
  const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul;
  for (auto magic : kRemote)
    if (type == magic) return VolumeKind::remote;
  for (auto magic : kOpticalOrMemory)
    if (type == magic) return VolumeKind::optical_or_memory;
  return VolumeKind::local;
}

std::uint8_t is_remote_volume(NativeFile fd) noexcept {
  switch (volume_kind(fd)) {
    case VolumeKind::unknown:
      return 2;
    case VolumeKind::remote:
      return 1;
    default:
      return 0;
  }
}

}  // namespace qlm::platform
