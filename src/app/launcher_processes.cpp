/*
 * Finds this user's processes by executable name through /proc, and holds a process by pidfd to
 * ask it to end and to wait for that. The search yields plain process ids; InstanceProcess::open
 * turns one into a descriptor, which the signal and the wait then use.
 */
#include "app/launcher_processes.hpp"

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

namespace qlm::app {
namespace {

// Folds A to Z only ('Q' 81 becomes 'q' 113); other bytes, such as those of UTF-8 letters, must
// match exactly.
bool equal_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Empty when the process is gone. An empty optional differs from every uid, so both callers treat
// such a process as not the user's.
std::optional<uid_t> process_owner(pid_t pid) {
  struct stat st {};
  const std::string dir = "/proc/" + std::to_string(pid);
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

}  // namespace

// Nothing is returned when /proc cannot be opened, an empty list when no process matches. The
// calling process is not filtered out.
std::optional<std::vector<pid_t>> find_processes_by_file_name(const std::string& file_name) {
  if (file_name.empty()) return std::vector<pid_t>{};
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc", ec);
  if (ec) return std::nullopt;
  std::vector<pid_t> found;
  const uid_t me = ::getuid();
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().native();
    char* end = nullptr;
    const long pid = std::strtol(name.c_str(), &end, 10);
    // Keeps entries that are wholly a positive number: "1234" passes, "self" does not.
    if (name.empty() || *end != '\0' || pid <= 0) continue;
    if (process_owner(static_cast<pid_t>(pid)) != me) continue;
    std::error_code link_ec;
    auto exe = std::filesystem::read_symlink(entry.path() / "exe", link_ec);
    // A process may end during the walk, or its link may be unreadable; it is skipped and the
    // search goes on.
    if (link_ec) continue;
    if (!equal_ascii_nocase(exe.filename().native(), file_name)) continue;
    // A game's keeper runs the launcher's own file, but is no launcher.
    if (platform::keeper::is_job_keeper(static_cast<pid_t>(pid))) continue;
    found.push_back(static_cast<pid_t>(pid));
  }
  return found;
}

std::pair<InstanceProcess::Open, std::optional<InstanceProcess>> InstanceProcess::open(pid_t pid) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  // Only ESRCH means that the process no longer exists; other errors count as refused.
  if (fd < 0) return {errno == ESRCH ? Open::gone : Open::refused, std::nullopt};
  // Only a process of this same user may be asked to close.
  if (process_owner(pid) != ::getuid()) {
    ::close(fd);
    return {Open::refused, std::nullopt};
  }
  return {Open::found, InstanceProcess(pid, fd)};
}

InstanceProcess::InstanceProcess(InstanceProcess&& other) noexcept : pid_(other.pid_), handle_(other.handle_) {
  // Without this, both objects would close the same descriptor.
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

// True means the signal was sent, not that the process ended; wait_for_exit tells that.
bool InstanceProcess::close_windows() const {
  // Through the descriptor, so a recycled process id is never signalled.
  return ::syscall(SYS_pidfd_send_signal, static_cast<int>(handle_), SIGTERM, nullptr, 0) == 0;
}

bool InstanceProcess::wait_for_exit(std::chrono::milliseconds limit) const {
  pollfd p{static_cast<int>(handle_), POLLIN, 0};
  // A negative limit becomes 0, an immediate check, because poll would take it as waiting for
  // ever.
  const int ms = static_cast<int>(std::clamp<long long>(limit.count(), 0, std::numeric_limits<int>::max()));
  int r;
  do {
    r = ::poll(&p, 1, ms);
  } while (r < 0 && errno == EINTR);
  // A pidfd turns readable when its process ends; a timeout or a failed poll gives false.
  return r > 0;
}

}  // namespace qlm::app
