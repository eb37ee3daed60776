#pragma once
// Whether an open file's owner and permissions leave it to the current user alone. Linux: owned
// by that user or by root, and writable by neither its group nor others (with POSIX access lists
// the group bits are the list's mask, which bounds every named user and group entry, so the bits
// alone decide whether anybody else may write). Windows: the access-list rule of the folder trust
// check (folder_trust.hpp) on the file's owner and DACL.
#include <sys/stat.h>

#include "platform/unique_fd.hpp"

namespace qlm::platform {

bool open_file_trusted(NativeFile file) noexcept;

// The Linux rule on an already read entry.
bool owner_and_mode_trusted(const struct stat& info) noexcept;

}  // namespace qlm::platform
