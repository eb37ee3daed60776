#pragma once
// One owned open file of the system, closed when dropped: a descriptor on Linux, a HANDLE on
// Windows, as the number NativeFile (kNoFile is none). Move-only.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <system_error>
#include <utility>

namespace qlm::platform {

using NativeFile = std::intptr_t;
inline constexpr NativeFile kNoFile = -1;

void close_native_file(NativeFile file) noexcept;
// Bytes read from the file's position (0 at its end), or the system's error.
[[nodiscard]] std::expected<std::size_t, std::error_code> read_native_file(NativeFile file, void* buffer,
                                                                           std::size_t size);
// The size of the open file.
[[nodiscard]] std::expected<std::uint64_t, std::error_code> native_file_size(NativeFile file);

class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(NativeFile fd) noexcept : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, kNoFile)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, kNoFile);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  NativeFile get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  NativeFile release() noexcept { return std::exchange(fd_, kNoFile); }
  void reset() noexcept {
    if (fd_ >= 0) close_native_file(std::exchange(fd_, kNoFile));
  }

 private:
  NativeFile fd_ = kNoFile;
};

// A second handle of the same open file, not inherited by started programs.
[[nodiscard]] std::expected<UniqueFd, std::error_code> duplicate_native_file(NativeFile file);

}  // namespace qlm::platform
