#include "files/file_handle.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_trust.hpp"

namespace qlm::files {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    spot_ = std::move(other.spot_);
    other.fd_ = -1;
  }
  return *this;
}

void FileHandle::close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool is_trusted_regular_file(const FileHandle& handle) {
  struct stat info {};
  if (!handle.is_open() || ::fstat(handle.fd(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return false;
  return platform::owner_and_mode_trusted(info);
}

}  // namespace qlm::files
