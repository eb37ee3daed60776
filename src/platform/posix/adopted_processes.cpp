#include "platform/adopted_processes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>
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

// Who reaps a child taken in: the keeper watches (a keeper, then what its tree left) and the
// orphan reaper (everything else) take turns under this lock, so neither signals or waits for
// an id the other has just let go of. Both run on threads nobody joins, which may still run
// while the process ends: these are never destroyed.
std::mutex& reaping_mutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::set<pid_t>& watched_keepers() {  // guarded by reaping_mutex()
  static auto* keepers = new std::set<pid_t>;
  return *keepers;
}

// A child that ended waits this long for the one who started it (a thread of this process
// blocked in its wait, a library's child watch) before it counts as an orphan nobody waits for.
constexpr auto kOrphanGrace = std::chrono::seconds(5);
std::atomic<bool> reap_orphans{false};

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
  std::lock_guard turn(reaping_mutex());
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

// Reaps the child `e` (a zombie when the table was read) through a pidfd of its own, once the
// id still names that same process.
void reap_orphan(const ProcessEntry& e) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, e.pid, 0));
  if (fd < 0) return;
  ProcessEntry now;
  const std::string name = std::to_string(e.pid);
  if (read_entry(name.c_str(), now) && now.start == e.start && now.parent == ::getpid()) {
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(fd), &info, WEXITED | WNOHANG) != 0 && errno == EINTR) {
    }
  }
  ::close(fd);
}

// Once a second: when a child of this process has ended (seen without reaping it), the ended
// children that are no keeper's and that nobody reaped within the grace are reaped.
void reap_orphans_for_ever() {
  std::map<std::pair<pid_t, unsigned long long>, std::chrono::steady_clock::time_point> ended;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kWatchStepMs));
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) {
      ended.clear();
      continue;
    }
    const pid_t self = ::getpid();
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard turn(reaping_mutex());
    decltype(ended) still;
    for (const auto& e : process_table()) {
      if (e.parent != self || e.state != 'Z' || watched_keepers().contains(e.pid)) continue;
      const auto seen = ended.find({e.pid, e.start});
      const auto since = seen == ended.end() ? now : seen->second;
      if (now - since >= kOrphanGrace)
        reap_orphan(e);
      else
        still.emplace(std::pair{e.pid, e.start}, since);
    }
    ended = std::move(still);
  }
}

void start_orphan_reaper() {
  static const bool started = spawn_named_thread("qlm-orphan-reap", reap_orphans_for_ever);
  (void)started;
}

}  // namespace

bool keep_orphans() {
  static const bool kept = ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
  if (kept && reap_orphans.load()) start_orphan_reaper();
  return kept;
}

void reap_orphans_kept() {
  reap_orphans.store(true);
  int subreaper = 0;
  if (::prctl(PR_GET_CHILD_SUBREAPER, &subreaper, 0, 0, 0) == 0 && subreaper != 0) start_orphan_reaper();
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
  {
    std::lock_guard turn(reaping_mutex());
    watched_keepers().insert(keeper);
  }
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
    {
      std::lock_guard turn(reaping_mutex());
      watched_keepers().erase(keeper);
    }
    (void)end_remains(known, group);
  });
  if (!started) {
    ::close(keeper_pidfd);
    std::lock_guard turn(reaping_mutex());
    watched_keepers().erase(keeper);
  }
  return started;
}

}  // namespace qlm::platform
