/*
 * Accepts a file only when the effective user or root owns it and neither group nor others may
 * write it; a failed fstat refuses it.
 */
#include "platform/file_trust.hpp"

#include <unistd.h>

namespace qlm::platform {

bool owner_and_mode_trusted(const struct stat& info) noexcept {
  const uid_t self = ::geteuid();
  if (info.st_uid != self && info.st_uid != 0) return false;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool open_file_trusted(NativeFile file) noexcept {
  struct stat info {};
  return ::fstat(static_cast<int>(file), &info) == 0 && owner_and_mode_trusted(info);
}

}  // namespace qlm::platform
