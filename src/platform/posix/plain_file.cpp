/*
 * Reads, appends to and creates files through descriptors, reporting each failure as an error
 * code. Reading takes regular files only and holds to a byte limit even if the file grows
 * meanwhile. The writers loop until all bytes are out, so a failure midway leaves the earlier
 * bytes in the file.
 */
#include "platform/plain_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.hpp"

namespace qlm::platform {
namespace {

std::error_code last_errno() { return {errno, std::generic_category()}; }

}  // namespace

[[nodiscard]] std::expected<std::string, std::error_code> read_plain_file(const std::filesystem::path& path,
                                                                          std::uint64_t limit,
                                                                          LastLink links) {
  const int no_follow = links == LastLink::refuse ? O_NOFOLLOW : 0;
  // O_NONBLOCK: a pipe at the name answers at once instead of waiting for a writer.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | no_follow));
  if (!fd) return std::unexpected(last_errno());
  struct stat st {};
  // Asked of the open descriptor, not the path, so the checks concern the very file that is read.
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(last_errno());
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    return std::unexpected(std::make_error_code(std::errc::file_too_large));
  }
  // The spare byte lets the end show without growing: for 10 bytes the buffer is 11, and the read
  // after the tenth returns 0.
  std::string data(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == data.size()) {
      if (data.size() > limit) return std::unexpected(std::make_error_code(std::errc::file_too_large));
      // Reached when the file holds more than fstat said. With limit 15, a full buffer of 11 grows
      // to 16, not 23; filling that too proves the file is over the limit.
      data.resize(static_cast<std::size_t>(std::min<std::uint64_t>(data.size() * 2 + 1, limit + 1)));
    }
    const ssize_t n = ::read(fd.get(), data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(last_errno());
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return std::unexpected(std::make_error_code(std::errc::file_too_large));
  data.resize(got);
  return data;
}

[[nodiscard]] std::expected<void, std::error_code> append_plain_file(const std::filesystem::path& path,
                                                                     std::string_view bytes, bool owner_only,
                                                                     LastLink links) {
  const int no_follow = links == LastLink::refuse ? O_NOFOLLOW : 0;
  // The mode counts only when the file is created here; an existing one keeps its permissions.
  UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | no_follow, owner_only ? 0600 : 0644));
  if (!fd) return std::unexpected(last_errno());
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 sets no errno, so io_error is given instead.
    if (n <= 0) return std::unexpected(n < 0 ? last_errno() : std::make_error_code(std::errc::io_error));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

[[nodiscard]] std::expected<void, std::error_code> create_private_folder(const std::filesystem::path& path) {
  // Parent folders are not made, and an existing folder is an error (EEXIST).
  if (::mkdir(path.c_str(), 0700) != 0) return std::unexpected(last_errno());
  return {};
}

[[nodiscard]] std::expected<void, std::error_code> write_new_private_file(const std::filesystem::path& path,
                                                                          std::string_view bytes) {
  // O_EXCL refuses any name already there, even a dangling link, so existing content is never
  // overwritten.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return std::unexpected(last_errno());
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(n < 0 ? last_errno() : std::make_error_code(std::errc::io_error));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Success is reported only after the kernel has flushed the data to the device.
  if (::fsync(fd.get()) != 0) return std::unexpected(last_errno());
  return {};
}

}  // namespace qlm::platform
