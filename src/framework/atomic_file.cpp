/*
 * Replaces a file's content in one step: all bytes go to a `.tmp` sibling, which takes the
 * target's name only after it is flushed.
 */
#include "framework/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qlm::fw {

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  // A sibling shares the target's directory, as `rename` cannot cross file systems.
  const std::filesystem::path tmp = target.string() + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected("cannot create " + tmp.filename().string());
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    // A signal before any byte was written is no failure; the write is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return std::unexpected("cannot write " + tmp.filename().string());
    }
    // A short write is carried on: 10 left and 4 taken leaves 6.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return std::unexpected("cannot flush " + tmp.filename().string());
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return std::unexpected("cannot replace " + target.filename().string());
  }
  return {};
}

}  // namespace qlm::fw
