#pragma once
// The launcher's side of its job keepers (job_keeper.hpp) on Linux. The launcher is a child
// subreaper too: a keeper, double-forked away from it, is then its child, and when a keeper is
// killed (by a program of the same user, or by the game itself) what it kept comes to the
// launcher instead of the system's init. The launcher reaps each keeper through its pidfd and
// ends what the keeper's tree left among its own children, so the job's tree ends with it.
#include <sys/types.h>

#include <vector>

namespace qlm::platform {

// Makes this process a child subreaper, once per process; false when the system refuses.
bool keep_orphans();

// From the time this process keeps orphans (now, or at its first keep_orphans), reaps the
// children it was given that no keeper is and that nobody here reaped within a few seconds of
// their end (a browser an opener left behind), so they do not stay as zombies. A keeper's own
// remains are ended by its watch. For the launcher itself: a process whose own children may be
// waited for late (a test's) does not call it.
void reap_orphans_kept();

// One process as /proc tells it; `start` (clock ticks after boot) tells two processes that had
// the same id apart.
struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  char state = 0;
  unsigned long long start = 0;
};
// Every process /proc lists now, in one pass.
std::vector<ProcessEntry> process_table();
// The processes below `root` in the table (not `root` itself).
std::vector<ProcessEntry> descendants_of(const std::vector<ProcessEntry>& table, pid_t root);

// Waits on a thread of its own for the keeper to end, looking over its tree every second, then
// reaps it and ends what that tree left among this process's children (the processes it last
// saw, each by its id and start time, and the members of the program's process group `group`).
// Takes the pidfd. False when the thread could not start (the pidfd is closed then).
bool watch_keeper(int keeper_pidfd, pid_t keeper, pid_t group);

// Ends the members of process group `group` that are this process's children, and through them
// the whole group, reaping them. A group in which no child of this process is left is never
// signalled: its id may already name another group. Answers how many children it ended.
int end_adopted_group(pid_t group);

}  // namespace qlm::platform
