#pragma once
// An open game file: its descriptor and the spot (open folder and name) it was opened at, so it
// can later be renamed inside that same folder. Move-only; closes on destruction.
#include "files/folder_walk.hpp"

namespace qlm::files {

class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(platform::NativeFile fd, FileSpot spot) noexcept : fd_(fd), spot_(std::move(spot)) {}
  ~FileHandle() { close(); }
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_), spot_(std::move(other.spot_)) {
    other.fd_ = platform::kNoFile;
  }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  platform::NativeFile fd() const noexcept { return fd_; }
  bool is_open() const noexcept { return fd_ >= 0; }
  const FileSpot& spot() const noexcept { return spot_; }
  void close() noexcept;

 private:
  platform::NativeFile fd_ = platform::kNoFile;
  FileSpot spot_;
};

// A plain file (not a folder, not a link) with exactly one link whose owner and permissions leave
// it to the current user alone (platform/file_trust.hpp). A file with a second hard link is not
// trusted: a write to it would also change the other name.
bool is_trusted_regular_file(const FileHandle& handle);

}  // namespace qlm::files
