#include "platform/instance_process.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <csignal>
#include <cstdlib>

#include "platform/job_keeper.hpp"

namespace qlm::platform {
namespace {

std::optional<uid_t> process_owner(pid_t pid) {
  struct stat st {};
  const std::string dir = "/proc/" + std::to_string(pid);
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

}  // namespace

bool may_be_instance(const ListedProcess& p) {
  // Named by its program file only, and this user's; a game's keeper runs the launcher's own
  // file, but is no launcher.
  return p.image_path && process_owner(p.pid) == ::getuid() && !keeper::is_job_keeper(p.pid);
}

std::pair<InstanceProcess::Open, std::optional<InstanceProcess>> InstanceProcess::open(ProcessId pid) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return {errno == ESRCH ? Open::gone : Open::refused, std::nullopt};
  // Only a process of this same user may be asked to close.
  if (process_owner(pid) != ::getuid()) {
    ::close(fd);
    return {Open::refused, std::nullopt};
  }
  return {Open::found, InstanceProcess(pid, fd)};
}

InstanceProcess::InstanceProcess(InstanceProcess&& other) noexcept
    : pid_(other.pid_), handle_(other.handle_) {
  other.handle_ = -1;
}

InstanceProcess::~InstanceProcess() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::optional<std::filesystem::path> InstanceProcess::image_path() const {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

bool InstanceProcess::close_windows() const {
  // Through the descriptor, so a recycled process id is never signalled.
  return ::syscall(SYS_pidfd_send_signal, static_cast<int>(handle_), SIGTERM, nullptr, 0) == 0;
}

bool InstanceProcess::wait_for_exit(std::chrono::milliseconds limit) const {
  pollfd p{static_cast<int>(handle_), POLLIN, 0};
  const int ms = static_cast<int>(std::clamp<long long>(limit.count(), 0, std::numeric_limits<int>::max()));
  int r;
  do {
    r = ::poll(&p, 1, ms);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

}  // namespace qlm::platform
