#pragma once
// What kind of volume holds an open file, from the file system's type: a local disk, a network
// file system, or removable optical media and memory-backed file systems, which a game is never
// started from.
#include <cstdint>

#include "platform/unique_fd.hpp"

namespace qlm::platform {

enum class VolumeKind : std::uint8_t { local, remote, optical_or_memory, unknown };

VolumeKind volume_kind(NativeFile fd) noexcept;

// 0 local, 1 remote, 2 the query failed.
std::uint8_t is_remote_volume(NativeFile fd) noexcept;

}  // namespace qlm::platform
