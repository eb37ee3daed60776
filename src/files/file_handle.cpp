/*
 * Keeps one owner per open descriptor across moves and closes, and judges trust on the open file,
 * not on its path.
 */
#include "files/file_handle.hpp"

#include "platform/file_trust.hpp"

namespace qlm::files {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    spot_ = std::move(other.spot_);
    other.fd_ = platform::kNoFile;
  }
  return *this;
}

// Resetting fd_ keeps the destructor from closing the same number again, when it may already
// belong to another file.
void FileHandle::close() noexcept {
  platform::close_native_file(fd_);
  fd_ = platform::kNoFile;
}

bool is_trusted_regular_file(const FileHandle& handle) {
  if (!handle.is_open()) return false;
  auto info = platform::entry_info(handle.fd());
  if (!info || info->kind != platform::EntryKind::file || info->links != 1) return false;
  return platform::open_file_trusted(handle.fd());
}

}  // namespace qlm::files
