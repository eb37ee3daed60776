#pragma once
// The pin of a program before the launcher starts it from the game folder: the file opened once,
// never through a link, proved to be a regular file on a local volume at exactly the path that
// was meant (the kernel's own name of the open file must be the requested path), and kept open
// so the digest and the start both use that same file. On Windows the file is opened shared for
// reading only, so while the pin lives nobody can write, rename or delete it. On Linux it is
// started through the descriptor (fexecve), so a name swapped after the pin cannot change what
// runs; Linux has no share modes: the pin does not stop another program of the same user from
// writing the file in place.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/unique_fd.hpp"

namespace qlm::platform {

class PinnedExe {
 public:
  PinnedExe(std::string final_path, NativeFile fd) noexcept : final_path_(std::move(final_path)), fd_(fd) {}
  ~PinnedExe();
  PinnedExe(PinnedExe&& other) noexcept
      : final_path_(std::move(other.final_path_)), fd_(std::exchange(other.fd_, kNoFile)) {}
  PinnedExe& operator=(PinnedExe&&) = delete;
  PinnedExe(const PinnedExe&) = delete;

  const std::string& final_path() const noexcept { return final_path_; }
  NativeFile fd() const noexcept { return fd_; }
  // Gives up the descriptor without closing it.
  NativeFile release() noexcept { return std::exchange(fd_, kNoFile); }

 private:
  std::string final_path_;
  NativeFile fd_;
};

struct PinError {
  enum class Kind : std::uint8_t {
    cannot_open = 0,  // `system_error` is the open's errno
    not_plain = 1,    // a link, a folder or another kind of file
    other_path = 2,   // the open file's own path cannot be read or is not the requested one
    not_local = 3,    // a network, optical or memory volume, or the volume cannot be asked
  };
  Kind kind = Kind::cannot_open;
  int system_error = 0;
  friend bool operator==(const PinError&, const PinError&) = default;
};

[[nodiscard]] std::expected<PinnedExe, PinError> pin_game_exe(const std::filesystem::path& path);

// SHA-256 of the whole file through the pin, read from its first byte in 64 KiB pieces.
[[nodiscard]] std::expected<std::array<std::uint8_t, 32>, std::error_code> check_pinned_game_exe(
    const PinnedExe& pinned);

// The text two paths are compared by. Linux: their one form (platform/folder_path.hpp); letter
// case is kept: names that differ in case are different files there. Windows: without a "\\?\"
// prefix that is not needed, "/" as "\", lower-cased with full Unicode rules.
std::string normalize_path_text(const std::filesystem::path& path);

}  // namespace qlm::platform
