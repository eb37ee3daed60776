#include "platform/install_hold.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace qlm::platform {

// The runtime folder is the session's namespace here: the mutex name is not used.
HoldOutcome take_install_hold(std::string_view, const std::filesystem::path& lock_file) {
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno == EACCES ? HoldOutcome::held : HoldOutcome::not_held;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? HoldOutcome::held : HoldOutcome::not_held;
  }
  // The descriptor stays open for the life of the process: that is the lock.
  return HoldOutcome::acquired;
}

}  // namespace qlm::platform
