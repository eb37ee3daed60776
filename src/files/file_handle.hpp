#pragma once
// An open game file: its descriptor and the spot (open folder and name) it was opened at, so it
// can later be renamed inside that same folder. Move-only; closes on destruction.
#include "files/folder_walk.hpp"

namespace qlm::files {

class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(int fd, FileSpot spot) noexcept : fd_(fd), spot_(std::move(spot)) {}
  ~FileHandle() { close(); }
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_), spot_(std::move(other.spot_)) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int fd() const noexcept { return fd_; }
  bool is_open() const noexcept { return fd_ >= 0; }
  const FileSpot& spot() const noexcept { return spot_; }
  void close() noexcept;

 private:
  int fd_ = -1;
  FileSpot spot_;
};

// A plain file (not a folder, not a link) with exactly one link, owned by the current user or
// root, that neither its group nor others may write. A file with a second hard link is not
// trusted: a write to it would also change the other name.
bool is_trusted_regular_file(const FileHandle& handle);

}  // namespace qlm::files
