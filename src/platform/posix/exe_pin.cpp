/*
 * Opens a game program, checks the open descriptor and hands it out in a PinnedExe, whose
 * destructor closes it. The digest is later read through that same descriptor, so it covers the
 * file that was checked even if the path has since come to name another.
 */
#include "platform/exe_pin.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/folder_path.hpp"
#include "platform/sha256_stream.hpp"
#include "platform/volume_kind.hpp"

namespace qlm::platform {
namespace {

constexpr std::size_t kDigestStep = 65'536;

std::unexpected<PinError> refuse(PinError::Kind kind, int error = 0) {
  return std::unexpected(PinError{kind, error});
}

}  // namespace

PinnedExe::~PinnedExe() { close_native_file(fd_); }

std::string normalize_path_text(const std::filesystem::path& path) {
  return normal_folder_path(path).native();
}

[[nodiscard]] std::expected<PinnedExe, PinError> pin_game_exe(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO; the S_ISREG check below then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // The program itself is a link: it is never opened through it.
    if (errno == ELOOP) return refuse(PinError::Kind::not_plain);
    return refuse(PinError::Kind::cannot_open, errno);
  }
  PinnedExe pinned("", fd);  // closes the descriptor on every refusal below
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse(PinError::Kind::not_plain);
  std::string final_path(4096, '\0');
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), final_path.data(), final_path.size());
  // readlink cuts a long path without an error, so a completely filled buffer is treated as cut.
  if (n <= 0 || static_cast<std::size_t>(n) >= final_path.size()) return refuse(PinError::Kind::other_path);
  final_path.resize(static_cast<std::size_t>(n));
  // O_NOFOLLOW guards only the last name. If /games links to /mnt/g, the kernel names the file
  // /mnt/g/x rather than /games/x, and the mismatch is refused.
  if (!final_path.starts_with('/') || normalize_path_text(final_path) != normalize_path_text(path))
    return refuse(PinError::Kind::other_path);
  if (volume_kind(fd) != VolumeKind::local) return refuse(PinError::Kind::not_local);
  // release() passes the descriptor on, so the destructor of pinned does not close it.
  return PinnedExe(std::move(final_path), pinned.release());
}

[[nodiscard]] std::expected<std::array<std::uint8_t, 32>, std::error_code> check_pinned_game_exe(
    const PinnedExe& pinned) {
  Sha256Stream hash;
  std::vector<std::uint8_t> buffer(kDigestStep);
  std::uint64_t offset = 0;
  for (;;) {
    // pread leaves the descriptor's position alone, so the check can be repeated and starts at
    // byte 0 again.
    const ssize_t n =
        ::pread(static_cast<int>(pinned.fd()), buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    if (n == 0) break;
    hash.update(std::span(buffer.data(), static_cast<std::size_t>(n)));
    offset += static_cast<std::uint64_t>(n);
  }
  return hash.finish();
}

}  // namespace qlm::platform
