#pragma once
// Whether an entry's owner and permission bits leave it to the current user alone: owned by that
// user or by root, and writable by neither its group nor others. With POSIX access lists the
// group bits are the list's mask, which bounds every named user and group entry, so the bits
// alone decide whether anybody else may write.
#include <sys/stat.h>

namespace qlm::platform {

bool owner_and_mode_trusted(const struct stat& info) noexcept;

}  // namespace qlm::platform
