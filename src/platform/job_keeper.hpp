#pragma once
// The keeper of one started program: a small process between the launcher and the program, so
// that nothing the program starts can outlive the launcher. It is a child subreaper, so every
// process of the program's tree whose parent ends becomes its child instead of escaping to the
// system's init (a double fork or setsid() changes nothing there); it watches a pipe whose only
// writer is the launcher and ends the whole tree when that pipe closes, which it does however
// the launcher ends (SIGKILL included); and it ends the tree on the launcher's word (a job's
// termination). It only ever signals its own children, whose ids cannot be taken by another
// process before it reaps them.
//
// The keeper is the program file of the launcher itself (the running image, opened once), run
// again with a marker argument that a start-up hook recognises before anything else of the
// program runs; so it holds none of the launcher's memory while the game runs.
#include <sys/types.h>

#include <cstdint>

namespace qlm::platform::keeper {

// What the keeper tells the launcher over its socket (one packet each).
enum class NoteKind : std::int32_t {
  hello = 1,         // `pid` is the program's id, `code` the keeper's; carries their pidfds (SCM_RIGHTS)
  start_failed = 2,  // the keeper could not start the program; `code` is errno
  stopped = 3,       // the program stopped itself before it ran anything (ready to be bound)
  exited = 4,        // the program ended: `code` and `status` as waitid reports them
};

struct Note {
  NoteKind kind = NoteKind::hello;
  std::int32_t pid = 0;
  std::int32_t code = 0;
  std::int32_t status = 0;
};

// The launcher's one word to the keeper: end the program and everything it started.
inline constexpr char kEndJob = 'k';

// The process-wide pipe whose write end only the launcher holds (its read end goes to every
// keeper) and the launcher's own program file; made once per process. -1 when unavailable.
int life_pipe_read_end();
int own_program_fd();

// Whether the process is a keeper (it runs the launcher's program file, but is no launcher).
bool is_job_keeper(pid_t pid);

// In the forked keeper (async-signal-safe): becomes the keeper of the already started program
// `game` by running the launcher's program file as the keeper. Only returns when that fails.
void exec_keeper(int life_fd, int socket_fd, pid_t game, bool ends_with_launcher);

}  // namespace qlm::platform::keeper
