#include "platform/process_job.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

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

// Live (not ended) processes per process group among `groups`, from one pass over /proc: an
// ended process that nobody reaped yet still belongs to its group but no longer runs.
std::vector<std::uint32_t> live_members(const std::vector<pid_t>& groups) {
  std::vector<std::uint32_t> counts(groups.size(), 0);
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
    long ppid = 0, pgrp = 0;
    if (!(rest >> state >> ppid >> pgrp) || state == 'Z' || state == 'X') continue;
    for (std::size_t i = 0; i < groups.size(); ++i)
      if (groups[i] == static_cast<pid_t>(pgrp)) ++counts[i];
  }
  ::closedir(proc);
  return counts;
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
  auto dir = *parent / ("qlm-game-job-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
  if (::mkdir(dir.c_str(), 0755) != 0) {
    // A scope that does not let the launcher make a cgroup leaves process groups as the job.
    if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOTSUP) return ProcessJob(std::nullopt);
    return std::unexpected(errno);
  }
  return ProcessJob(std::move(dir));
}

ProcessJob::ProcessJob(ProcessJob&& other) noexcept
    : groups_(std::move(other.groups_)), cgroup_(std::exchange(other.cgroup_, std::nullopt)) {}

ProcessJob::~ProcessJob() {
  if (cgroup_) ::rmdir(cgroup_->c_str());
}

std::expected<void, int> ProcessJob::assign(const ChildProcess& child) {
  const pid_t pid = child.pid();
  if (pid <= 0) return std::unexpected(ESRCH);
  // The child made itself a group leader before it stopped.
  if (::getpgid(pid) != pid) return std::unexpected(EPERM);
  if (cgroup_) {
    if (const int error = write_control(*cgroup_ / "cgroup.procs", std::to_string(pid)); error != 0)
      return std::unexpected(error);
  }
  groups_.push_back(pid);
  return {};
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
  std::vector<pid_t> live;
  for (pid_t group : groups_) {
    note_launcher_exit_code(group, exit_code);
    if (::kill(-group, SIGKILL) == 0) {
      live.push_back(group);
    } else if (errno != ESRCH && errno != EPERM) {
      last_error = errno;
      live.push_back(group);
    }
  }
  groups_ = std::move(live);
  if (last_error != 0) return std::unexpected(last_error);
  return {};
}

std::expected<std::uint32_t, int> ProcessJob::active_processes() {
  // An empty group's id may later be taken by an unrelated group: it is forgotten at once.
  std::vector<pid_t> existing;
  for (pid_t group : groups_)
    if (::kill(-group, 0) == 0) existing.push_back(group);
  groups_ = std::move(existing);
  std::uint32_t count = 0;
  for (std::uint32_t n : live_members(groups_)) count += n;
  if (cgroup_) {
    auto members = cgroup_members(*cgroup_);
    if (!members) return std::unexpected(EIO);
    if (members->size() > count) count = static_cast<std::uint32_t>(members->size());
  }
  return count;
}

}  // namespace qlm::platform
