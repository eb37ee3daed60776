#include "platform/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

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

// A write holds its temporary locked from its creation until its name is gone, and a temporary
// is empty only for the moment between its creation and its lock: a temporary that can be locked
// and is not that young and empty belongs to no live writer, of this process or another.
constexpr int kFreshTemporarySeconds = 10;

bool is_temporary_of(const std::string& entry, const std::string& plain) {
  return entry == plain || entry.starts_with(plain + ".");
}

void remove_unless_held(int folder, const char* name) {
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;  // gone meanwhile, or not ours to open: left alone
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  struct stat st {};
  if (!held && ::fstat(fd, &st) == 0 && st.st_size == 0)
    held = ::time(nullptr) - st.st_mtime < kFreshTemporarySeconds;
  // Removed while still locked, so no other sweep takes it for a leftover meanwhile.
  if (!held) ::unlinkat(folder, name, 0);
  ::close(fd);
}

// Creates the temporary sibling (TARGET.tmp.XXXXXX, unique, owner-only) and locks it for the
// write's whole life.
int create_temporary(const std::filesystem::path& target, std::filesystem::path& tmp) {
  std::string pattern = target.native() + ".tmp.XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return fd;
  tmp = pattern;
  ::flock(fd, LOCK_EX);
  return fd;
}

}  // namespace

void clear_leftover_temporaries(const std::filesystem::path& target) {
  const std::string plain = target.filename().native() + ".tmp";
  const std::filesystem::path parent = target.parent_path().empty() ? "." : target.parent_path();
  DIR* folder = ::opendir(parent.c_str());
  if (folder == nullptr) return;
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(folder)) {
    if (is_temporary_of(entry->d_name, plain)) found.emplace_back(entry->d_name);
  }
  for (const auto& name : found) {
    struct stat st {};
    if (::fstatat(::dirfd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
      continue;  // a folder of that name is not a leftover
    // A link, a pipe or any other non-file is never a writer's temporary: the entry itself goes.
    if (!S_ISREG(st.st_mode))
      ::unlinkat(::dirfd(folder), name.c_str(), 0);
    else
      remove_unless_held(::dirfd(folder), name.c_str());
  }
  ::closedir(folder);
}

namespace {

// Writes, flushes and renames the new temporary `tmp` (open and locked as `fd`) over the target;
// the temporary is removed on failure. It is closed, and so unlocked, only once its name is gone.
[[nodiscard]] std::expected<void, AtomicWriteError> commit_temporary(int fd, const std::filesystem::path& tmp,
                                                                     const std::filesystem::path& target,
                                                                     std::string_view bytes) {
  const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
  const int write_error = errno;
  if (!written) {
    ::unlink(tmp.c_str());
    ::close(fd);
    return std::unexpected(
        AtomicWriteError{AtomicWriteStage::write,
                         "cannot write " + target.filename().native() + ": " + std::strerror(write_error)});
  }
  if (auto replaced = replace_with_temporary(tmp, target); !replaced) {
    ::unlink(tmp.c_str());
    ::close(fd);
    return std::unexpected(AtomicWriteError{
        AtomicWriteStage::commit,
        "cannot write " + target.filename().native() + ": " + std::strerror(replaced.error().value())});
  }
  // The bytes were flushed before the rename: a failed close loses nothing.
  ::close(fd);
  return {};
}

}  // namespace

[[nodiscard]] std::expected<void, std::error_code> replace_with_temporary(
    const std::filesystem::path& temporary, const std::filesystem::path& target) {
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

[[nodiscard]] std::expected<void, AtomicWriteError> write_file_atomically_staged(
    const std::filesystem::path& target, std::string_view bytes) {
  clear_leftover_temporaries(target);
  std::filesystem::path tmp;
  const int fd = create_temporary(target, tmp);
  if (fd < 0) {
    return std::unexpected(
        AtomicWriteError{AtomicWriteStage::write,
                         "cannot create " + target.filename().native() + ".tmp: " + std::strerror(errno)});
  }
  return commit_temporary(fd, tmp, target, bytes);
}

[[nodiscard]] std::expected<void, AtomicWriteError> write_file_atomically_through(
    const std::filesystem::path& target, const std::filesystem::path& temporary, std::string_view bytes) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const int error = errno;
    return std::unexpected(AtomicWriteError{
        AtomicWriteStage::write,
        "cannot create " + temporary.filename().native() + ": " + std::strerror(error), error == EEXIST});
  }
  return commit_temporary(fd, temporary, target, bytes);
}

[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                                     std::string_view bytes) {
  auto written = write_file_atomically_staged(target, bytes);
  if (!written) return std::unexpected(std::move(written.error().message));
  return {};
}

}  // namespace qlm::platform
