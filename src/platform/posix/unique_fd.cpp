#include "platform/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qlm::platform {

void close_native_file(NativeFile file) noexcept {
  if (file >= 0) ::close(static_cast<int>(file));
}

[[nodiscard]] std::expected<std::size_t, std::error_code> read_native_file(NativeFile file, void* buffer,
                                                                           std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(file), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(std::error_code(errno, std::generic_category()));
  }
}

[[nodiscard]] std::expected<UniqueFd, std::error_code> duplicate_native_file(NativeFile file) {
  const int fd = ::fcntl(static_cast<int>(file), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  return UniqueFd(fd);
}

[[nodiscard]] std::expected<std::uint64_t, std::error_code> native_file_size(NativeFile file) {
  struct stat st {};
  if (::fstat(static_cast<int>(file), &st) != 0)
    return std::unexpected(std::error_code(errno, std::generic_category()));
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace qlm::platform
