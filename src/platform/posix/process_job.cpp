#include "platform/process_job.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>

#include "platform/job_keeper.hpp"

namespace qlm::platform {
namespace {

std::optional<std::filesystem::path> find_cgroup_parent() {
  std::ifstream self("/proc/self/cgroup");
  std::string line, own;
  bool found = false;
  while (std::getline(self, line)) {
    if (line.rfind("0::", 0) == 0) {
      own = line.substr(3);
      found = true;
    }
  }
  // At the hierarchy's root the launcher would be making cgroups for the whole system: only a
  // cgroup of its own (a session scope) is used.
  if (!found || own.empty() || own == "/") return std::nullopt;
  std::ifstream mounts("/proc/self/mountinfo");
  while (std::getline(mounts, line)) {
    const auto dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream tail(line.substr(dash + 3));
    std::string fstype;
    tail >> fstype;
    if (fstype != "cgroup2") continue;
    std::istringstream head(line.substr(0, dash));
    std::string id, parent, dev, root, mountpoint;
    head >> id >> parent >> dev >> root >> mountpoint;
    if (root != "/") continue;
    std::filesystem::path dir = std::filesystem::path(mountpoint) / own.substr(1);
    if (::access(dir.c_str(), W_OK) == 0 && ::access((dir / "cgroup.procs").c_str(), W_OK) == 0) return dir;
  }
  return std::nullopt;
}

// Writes one short value into a cgroup control file; errno on failure.
int write_control(const std::filesystem::path& file, const std::string& value) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno;
  const ssize_t n = ::write(fd, value.data(), value.size());
  const int error = n == static_cast<ssize_t>(value.size()) ? 0 : (n < 0 ? errno : EIO);
  ::close(fd);
  return error;
}

std::optional<std::vector<pid_t>> cgroup_members(const std::filesystem::path& cgroup) {
  std::ifstream procs(cgroup / "cgroup.procs");
  if (!procs) return std::nullopt;
  std::vector<pid_t> pids;
  for (long pid; procs >> pid;) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

// Live (not ended) processes below each of `roots`, from one pass over /proc.
std::vector<std::uint32_t> live_descendants(const std::vector<pid_t>& roots) {
  std::vector<std::uint32_t> counts(roots.size(), 0);
  std::unordered_map<pid_t, pid_t> parent_of;
  std::vector<pid_t> live;
  DIR* proc = ::opendir("/proc");
  if (!proc) return counts;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string text;
    if (!std::getline(stat, text)) continue;
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    char state = 0;
    long ppid = 0;
    if (!(rest >> state >> ppid)) continue;
    const auto pid = static_cast<pid_t>(std::atol(entry->d_name));
    parent_of[pid] = static_cast<pid_t>(ppid);
    if (state != 'Z' && state != 'X') live.push_back(pid);
  }
  ::closedir(proc);
  for (pid_t pid : live) {
    // Walk up; a chain longer than the table has a loop from ids reused during the pass.
    pid_t at = pid;
    for (std::size_t steps = 0; steps <= parent_of.size(); ++steps) {
      auto up = parent_of.find(at);
      if (up == parent_of.end() || up->second <= 0) break;
      at = up->second;
      const auto root = std::find(roots.begin(), roots.end(), at);
      if (root != roots.end()) {
        ++counts[static_cast<std::size_t>(root - roots.begin())];
        break;
      }
    }
  }
  return counts;
}

bool has_ended(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

}  // namespace

std::optional<std::filesystem::path> job_cgroup_parent() {
  static const std::optional<std::filesystem::path> parent = find_cgroup_parent();
  return parent;
}

std::expected<ProcessJob, int> ProcessJob::create() {
  static std::atomic<unsigned> counter{0};
  const auto parent = job_cgroup_parent();
  if (!parent) return ProcessJob(std::nullopt);
  auto dir =
      *parent / ("qlm-game-job-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
  if (::mkdir(dir.c_str(), 0755) != 0) {
    // A scope that does not let the launcher make a cgroup leaves process groups as the job.
    if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOTSUP)
      return ProcessJob(std::nullopt);
    return std::unexpected(errno);
  }
  return ProcessJob(std::move(dir));
}

ProcessJob::ProcessJob(ProcessJob&& other) noexcept
    : members_(std::move(other.members_)), cgroup_(std::exchange(other.cgroup_, std::nullopt)) {
  other.members_.clear();
}

ProcessJob::~ProcessJob() {
  for (auto& m : members_) {
    if (m.socket >= 0) ::close(m.socket);
    if (m.pidfd >= 0) ::close(m.pidfd);
  }
  if (cgroup_) ::rmdir(cgroup_->c_str());
}

std::expected<void, int> ProcessJob::assign(const ChildProcess& child) {
  const pid_t pid = child.pid();
  if (pid <= 0 || child.keeper_fd_ < 0 || child.keeper_pidfd_ < 0 || child.keeper_pid_ <= 0)
    return std::unexpected(ESRCH);
  // The child made itself a group leader before it stopped.
  if (::getpgid(pid) != pid) return std::unexpected(EPERM);
  if (cgroup_) {
    if (const int error = write_control(*cgroup_ / "cgroup.procs", std::to_string(pid)); error != 0)
      return std::unexpected(error);
  }
  Member m{pid, child.keeper_pid_, ::fcntl(child.keeper_fd_, F_DUPFD_CLOEXEC, 3),
           ::fcntl(child.keeper_pidfd_, F_DUPFD_CLOEXEC, 3)};
  if (m.socket < 0 || m.pidfd < 0) {
    const int error = errno;
    if (m.socket >= 0) ::close(m.socket);
    if (m.pidfd >= 0) ::close(m.pidfd);
    return std::unexpected(error);
  }
  members_.push_back(m);
  return {};
}

void ProcessJob::forget_ended() {
  std::erase_if(members_, [](Member& m) {
    if (!has_ended(m.pidfd)) return false;
    ::close(m.socket);
    ::close(m.pidfd);
    return true;
  });
}

std::expected<void, int> ProcessJob::terminate(std::uint32_t exit_code) {
  int last_error = 0;
  if (cgroup_) {
    if (auto members = cgroup_members(*cgroup_)) {
      for (pid_t pid : *members) note_launcher_exit_code(pid, exit_code);
    }
    if (write_control(*cgroup_ / "cgroup.kill", "1") != 0) {
      // Kernels before cgroup.kill: each member by itself.
      if (auto members = cgroup_members(*cgroup_)) {
        for (pid_t pid : *members)
          if (::kill(pid, SIGKILL) != 0 && errno != ESRCH) last_error = errno;
      } else {
        last_error = EIO;
      }
    }
  }
  forget_ended();
  for (const auto& m : members_) {
    note_launcher_exit_code(m.program, exit_code);
    if (::send(m.socket, &keeper::kEndJob, 1, MSG_NOSIGNAL) != 1 && errno != EPIPE && errno != ECONNRESET)
      last_error = errno;
  }
  if (last_error != 0) return std::unexpected(last_error);
  return {};
}

std::expected<std::uint32_t, int> ProcessJob::active_processes() {
  forget_ended();
  std::vector<pid_t> keepers;
  for (const auto& m : members_) keepers.push_back(m.keeper);
  std::uint32_t count = 0;
  if (!keepers.empty())
    for (std::uint32_t n : live_descendants(keepers)) count += n;
  if (cgroup_) {
    auto members = cgroup_members(*cgroup_);
    if (!members) return std::unexpected(EIO);
    if (members->size() > count) count = static_cast<std::uint32_t>(members->size());
  }
  return count;
}

}  // namespace qlm::platform
