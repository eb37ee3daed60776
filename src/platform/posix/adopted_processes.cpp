#include "platform/adopted_processes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/named_thread.hpp"

namespace qlm::platform {
namespace {

using Known = std::set<std::pair<pid_t, unsigned long long>>;

constexpr int kWatchStepMs = 1000;
// Each round ends the children found then; what they leave behind comes to this process and
// falls in the next round. A tree deeper than this is cut at the bound, never waited on for ever.
constexpr int kEndRounds = 64;

bool read_entry(const char* name, ProcessEntry& out) {
  const std::string path = std::string("/proc/") + name + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[1024];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  // The name in parentheses may hold anything, spaces and parentheses too: the fields follow
  // the last one.
  const std::string line(text, static_cast<std::size_t>(n));
  const auto close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  std::string skipped;
  long parent = 0, group = 0;
  if (!(fields >> out.state >> parent >> group)) return false;
  // Fields 6 to 21, then the start time (field 22).
  for (int i = 6; i <= 21; ++i)
    if (!(fields >> skipped)) return false;
  if (!(fields >> out.start)) return false;
  out.pid = static_cast<pid_t>(std::atol(name));
  out.parent = static_cast<pid_t>(parent);
  out.group = static_cast<pid_t>(group);
  return out.pid > 0;
}

// Ends this process's children that the keeper's tree held (`known`) or that are in `group`,
// round after round, reaping each; how many it ended.
int end_remains(const Known& known, pid_t group) {
  const pid_t self = ::getpid();
  int ended = 0;
  for (int round = 0; round < kEndRounds; ++round) {
    std::vector<pid_t> ours;
    bool group_held = false;
    for (const auto& e : process_table()) {
      if (e.parent != self) continue;
      const bool in_group = group > 0 && e.group == group;
      group_held = group_held || in_group;
      if (in_group || known.contains({e.pid, e.start})) ours.push_back(e.pid);
    }
    if (ours.empty()) break;
    // A member not yet reaped keeps the group's id from being given to another group, so the
    // group signal reaches this job's processes alone, those that are not children here too.
    if (group_held) ::kill(-group, SIGKILL);
    // Each one a child not yet reaped: its id names it and nothing else.
    for (pid_t pid : ours) ::kill(pid, SIGKILL);
    for (pid_t pid : ours) {
      siginfo_t info{};
      while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED) != 0 && errno == EINTR) {
      }
    }
    ended += static_cast<int>(ours.size());
  }
  return ended;
}

Known tree_of(pid_t keeper) {
  Known known;
  for (const auto& e : descendants_of(process_table(), keeper)) known.insert({e.pid, e.start});
  return known;
}

}  // namespace

bool keep_orphans() {
  static const bool kept = ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
  return kept;
}

std::vector<ProcessEntry> process_table() {
  std::vector<ProcessEntry> out;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return out;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    ProcessEntry e;
    if (read_entry(entry->d_name, e)) out.push_back(e);
  }
  ::closedir(proc);
  return out;
}

std::vector<ProcessEntry> descendants_of(const std::vector<ProcessEntry>& table, pid_t root) {
  std::unordered_multimap<pid_t, const ProcessEntry*> children;
  for (const auto& e : table) children.emplace(e.parent, &e);
  std::vector<ProcessEntry> out;
  std::vector<pid_t> todo{root};
  std::set<pid_t> seen{root};
  // Ids reused during the pass could make a loop: each process is taken once.
  while (!todo.empty()) {
    const pid_t at = todo.back();
    todo.pop_back();
    const auto [first, last] = children.equal_range(at);
    for (auto it = first; it != last; ++it) {
      if (!seen.insert(it->second->pid).second) continue;
      out.push_back(*it->second);
      todo.push_back(it->second->pid);
    }
  }
  return out;
}

int end_adopted_group(pid_t group) { return end_remains({}, group); }

bool watch_keeper(int keeper_pidfd, pid_t keeper, pid_t group) {
  const bool started = spawn_named_thread("qlm-keeper-wait", [keeper_pidfd, keeper, group] {
    Known known = tree_of(keeper);
    for (;;) {
      pollfd p{keeper_pidfd, POLLIN, 0};
      const int ready = ::poll(&p, 1, kWatchStepMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready != 0) break;
      known = tree_of(keeper);
    }
    // The keeper is this process's child (this process keeps orphans): reaped by its pidfd,
    // which no other process can come to name.
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(keeper_pidfd), &info, WEXITED) != 0 && errno == EINTR) {
    }
    ::close(keeper_pidfd);
    (void)end_remains(known, group);
  });
  if (!started) ::close(keeper_pidfd);
  return started;
}

}  // namespace qlm::platform
