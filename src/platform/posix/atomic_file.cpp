#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qlm::platform {
namespace {

bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Creates the temporary sibling as a new owner-only regular file. A leftover of an earlier write
// (a file, a symbolic link, any other non-folder) is removed first, the link itself and never its
// target; when a folder stands there, or the name is taken again meanwhile, a unique sibling
// name is used instead, so no leftover ever blocks the record.
int create_temporary(const std::filesystem::path& target, std::filesystem::path& tmp) {
  tmp = target;
  tmp += ".tmp";
  struct stat st {};
  if (::lstat(tmp.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0 || errno != EEXIST) return fd;
  std::string pattern = target.native() + ".tmp.XXXXXX";
  const int unique = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (unique >= 0) tmp = pattern;
  return unique;
}

}  // namespace

namespace {

// Writes, flushes and renames the new temporary `tmp` (open as `fd`) over the target; the
// temporary is removed on failure.
std::expected<void, AtomicWriteError> commit_temporary(int fd, const std::filesystem::path& tmp,
                                                       const std::filesystem::path& target,
                                                       std::string_view bytes) {
  const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
  const int write_error = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(tmp.c_str());
    return std::unexpected(AtomicWriteError{
        AtomicWriteStage::write,
        "cannot write " + target.filename().native() + ": " + std::strerror(written ? errno : write_error)});
  }
  if (auto replaced = replace_with_temporary(tmp, target); !replaced) {
    ::unlink(tmp.c_str());
    return std::unexpected(AtomicWriteError{
        AtomicWriteStage::commit,
        "cannot write " + target.filename().native() + ": " + std::strerror(replaced.error().value())});
  }
  return {};
}

}  // namespace

std::expected<void, std::error_code> replace_with_temporary(const std::filesystem::path& temporary,
                                                            const std::filesystem::path& target) {
  if (::rename(temporary.c_str(), target.c_str()) != 0)
    return std::unexpected(std::error_code(errno, std::system_category()));
  // The new content is in place; a failed folder flush does not undo the write.
  const int dir = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

std::expected<void, AtomicWriteError> write_file_atomically_staged(const std::filesystem::path& target,
                                                                   std::string_view bytes) {
  std::filesystem::path tmp;
  const int fd = create_temporary(target, tmp);
  if (fd < 0) {
    return std::unexpected(
        AtomicWriteError{AtomicWriteStage::write,
                         "cannot create " + target.filename().native() + ".tmp: " + std::strerror(errno)});
  }
  return commit_temporary(fd, tmp, target, bytes);
}

std::expected<void, AtomicWriteError> write_file_atomically_through(const std::filesystem::path& target,
                                                                    const std::filesystem::path& temporary,
                                                                    std::string_view bytes) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const int error = errno;
    return std::unexpected(AtomicWriteError{
        AtomicWriteStage::write,
        "cannot create " + temporary.filename().native() + ": " + std::strerror(error), error == EEXIST});
  }
  return commit_temporary(fd, temporary, target, bytes);
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes) {
  auto written = write_file_atomically_staged(target, bytes);
  if (!written) return std::unexpected(std::move(written.error().message));
  return {};
}

}  // namespace qlm::platform
