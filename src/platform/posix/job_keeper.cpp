#include "platform/job_keeper.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace qlm::platform::keeper {
namespace {

constexpr const char* kMarker = "--qlm-job-keeper";

// Made afresh in a process forked from one that had them: the write end a fork inherited is
// the parent's, and closing it here keeps the parent's keepers watching the parent alone.
struct Resources {
  std::mutex lock;
  pid_t owner = 0;
  int life[2] = {-1, -1};
  int program = -1;
};

Resources& resources() {
  static Resources* r = new Resources();  // lives to the end: keepers watch its pipe
  return *r;
}

Resources& ready_resources() {
  auto& r = resources();
  std::lock_guard lock(r.lock);
  if (r.owner == ::getpid()) return r;
  for (int& fd : r.life) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (r.program >= 0) ::close(r.program);
  if (::pipe2(r.life, O_CLOEXEC) != 0) r.life[0] = r.life[1] = -1;
  r.program = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  r.owner = ::getpid();
  return r;
}

// Decimal text of a non-negative number into `out` (at least 12 bytes); async-signal-safe.
void decimal(long value, char* out) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 20);
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  out[n] = '\0';
}

bool parse_number(const char* text, long& value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != nullptr && *end == '\0' && value >= 0;
}

void send_note(int fd, const Note& note) {
  if (fd >= 0) (void)::send(fd, &note, sizeof note, MSG_NOSIGNAL);
}

Note exit_note(const siginfo_t& info) {
  return Note{NoteKind::exited, info.si_pid, info.si_code, info.si_status};
}

// SIGKILL to every live child of this process; how many there were.
int kill_children() {
  const pid_t self = ::getpid();
  int found = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return 0;
  while (const dirent* entry = ::readdir(proc)) {
    long pid = 0;
    if (!parse_number(entry->d_name, pid) || pid <= 0) continue;
    char path[64] = "/proc/";
    decimal(pid, path + 6);
    std::strcat(path, "/stat");
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) continue;
    text[n] = '\0';
    const char* close = std::strrchr(text, ')');
    if (close == nullptr) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(close + 1, " %c %ld", &state, &parent) != 2 || parent != self) continue;
    ++found;
    if (state != 'Z') ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
  ::closedir(proc);
  return found;
}

// Ends the whole tree: each round kills the children there are now; what a dying process leaves
// behind becomes a child of this subreaper and falls in the next round.
void end_tree(int socket_fd, pid_t game, bool& game_reaped) {
  for (;;) {
    (void)kill_children();
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED) != 0) {
      if (errno == EINTR) continue;
      break;  // ECHILD: nothing is left
    }
    if (info.si_pid == game && !game_reaped) {
      game_reaped = true;
      send_note(socket_fd, exit_note(info));
    }
  }
}

[[noreturn]] void keeper_main(int life_fd, int socket_fd, pid_t game, bool ends_with_launcher) {
  (void)::prctl(PR_SET_NAME, "qlm-job-keeper", 0, 0, 0);
  // Only the launcher's pipe or its word end the keeper: not the terminal's signals.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGUSR1, SIGUSR2})
    ::sigaction(sig, &ignore, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &dfl, nullptr);
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &chld, nullptr);
  const int signals = ::signalfd(-1, &chld, SFD_CLOEXEC | SFD_NONBLOCK);

  bool game_reaped = false;
  {
    siginfo_t info{};
    int got;
    do {
      got = ::waitid(P_PID, static_cast<id_t>(game), &info, WSTOPPED | WEXITED);
    } while (got != 0 && errno == EINTR);
    if (got != 0) {
      send_note(socket_fd, Note{NoteKind::start_failed, game, errno, 0});
      ::_exit(0);
    }
    if (info.si_code == CLD_STOPPED) {
      send_note(socket_fd, Note{NoteKind::stopped, game, 0, 0});
    } else {
      game_reaped = true;
      send_note(socket_fd, exit_note(info));
    }
  }
  if (!ends_with_launcher) {
    ::close(life_fd);
    life_fd = -1;
  }

  for (;;) {
    // Reap whatever ended; the keeper's work is done once nothing is left below it.
    for (;;) {
      siginfo_t info{};
      info.si_pid = 0;
      if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG) != 0) {
        if (errno == EINTR) continue;
        ::_exit(0);  // ECHILD
      }
      if (info.si_pid == 0) break;
      if (info.si_pid == game && !game_reaped) {
        game_reaped = true;
        send_note(socket_fd, exit_note(info));
      }
    }
    pollfd watched[3] = {{life_fd, POLLIN, 0}, {socket_fd, POLLIN, 0}, {signals, POLLIN, 0}};
    const int ready = ::poll(watched, 3, signals >= 0 ? -1 : 200);
    if (ready < 0) continue;
    if (watched[0].revents != 0) {  // the launcher has ended
      end_tree(socket_fd, game, game_reaped);
      ::_exit(0);
    }
    if (watched[1].revents != 0) {
      char word = 0;
      const ssize_t n = ::recv(socket_fd, &word, 1, 0);
      if (n == 1 && word == kEndJob) {
        end_tree(socket_fd, game, game_reaped);
        ::_exit(0);
      }
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        ::close(socket_fd);  // nobody listens any more; the pipe still guards the tree
        socket_fd = -1;
      }
    }
    if (watched[2].revents != 0) {
      signalfd_siginfo drained[8];
      while (::read(signals, drained, sizeof drained) > 0) {
      }
    }
  }
}

// Runs before anything else of the program when it was started as a keeper.
__attribute__((constructor(101))) void enter_keeper(int argc, char** argv, char**) {
  if (argc != 6 || argv == nullptr || argv[1] == nullptr || std::strcmp(argv[1], kMarker) != 0) return;
  long life = 0, socket = 0, game = 0, contain = 0;
  if (!parse_number(argv[2], life) || !parse_number(argv[3], socket) || !parse_number(argv[4], game) ||
      !parse_number(argv[5], contain) || game <= 0)
    ::_exit(127);
  keeper_main(static_cast<int>(life), static_cast<int>(socket), static_cast<pid_t>(game), contain != 0);
}

}  // namespace

bool is_job_keeper(pid_t pid) {
  char path[64] = "/proc/";
  decimal(pid, path + 6);
  std::strcat(path, "/cmdline");
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[64] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  const std::size_t first = std::strlen(text) + 1;
  return static_cast<std::size_t>(n) > first && std::strcmp(text + first, kMarker) == 0;
}

int life_pipe_read_end() { return ready_resources().life[0]; }
int own_program_fd() { return ready_resources().program; }

void exec_keeper(int life_fd, int socket_fd, pid_t game, bool ends_with_launcher) {
  const int program = resources().program;
  if (program < 0 || life_fd < 0 || socket_fd < 0) return;
  char life_text[24], socket_text[24], game_text[24];
  decimal(life_fd, life_text);
  decimal(socket_fd, socket_text);
  decimal(game, game_text);
  char name[] = "qlm-job-keeper";
  char marker[32];
  std::strcpy(marker, kMarker);
  char contain[2] = {ends_with_launcher ? '1' : '0', '\0'};
  char* const args[] = {name, marker, life_text, socket_text, game_text, contain, nullptr};
  char* const no_environment[] = {nullptr};
  // Everything of the launcher but the keeper's two descriptors closes with the exec.
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) return;
  if (::fcntl(life_fd, F_SETFD, 0) != 0 || ::fcntl(socket_fd, F_SETFD, 0) != 0) return;
  ::fexecve(program, args, no_environment);
}

}  // namespace qlm::platform::keeper
