#include "platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/adopted_processes.hpp"
#include "platform/credentials/secret_text.hpp"
#include "platform/job_keeper.hpp"

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace qlm::platform {
namespace {

// What the child tells the launcher through its report pipe before it ends early.
enum class ReportStage : int { attributes = 1, setup = 2, exec = 3 };
struct Report {
  int stage;
  int error;
};

// The exit codes with which the launcher itself ended its children, by process id: Linux keeps
// no exit code for a killed process, so the launcher remembers what it asked for.
std::mutex g_codes_lock;
std::map<pid_t, std::uint32_t> g_launcher_codes;

std::optional<std::uint32_t> take_launcher_code(pid_t pid) {
  std::lock_guard lock(g_codes_lock);
  auto it = g_launcher_codes.find(pid);
  if (it == g_launcher_codes.end()) return std::nullopt;
  const auto code = it->second;
  g_launcher_codes.erase(it);
  return code;
}

void forget_launcher_code(pid_t pid) {
  std::lock_guard lock(g_codes_lock);
  g_launcher_codes.erase(pid);
}

// The exit code of a keeper's report (waitid's code and status).
std::uint32_t exit_code_of(pid_t pid, int code, int status) {
  const auto launcher = take_launcher_code(pid);
  if (code == CLD_EXITED) return static_cast<std::uint32_t>(status) & 0xFFu;
  if (code == CLD_KILLED || code == CLD_DUMPED) {
    if (status == SIGKILL && launcher) return *launcher;
    return 128u + static_cast<std::uint32_t>(status);
  }
  return 0;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void close_fd(NativeFile& fd) {
  if (fd >= 0) ::close(static_cast<int>(fd));
  fd = kNoFile;
}

// Only async-signal-safe calls from here to the exec: the launcher has other threads.
[[noreturn]] void child_report(int fd, ReportStage stage, int error) {
  const Report r{static_cast<int>(stage), error};
  (void)!::write(fd, &r, sizeof r);
  ::_exit(127);
}

struct ChildPlan {
  int exe_fd, report_fd, null_fd, out_fd;
  const char* folder;
  char* const* argv;
  char* const* envp;
  const Mitigation* mitigations;
  std::size_t mitigation_count;
  int life_fd, keeper_fd;
  bool ends_with_launcher;
};

[[noreturn]] void run_child(const ChildPlan& p, pid_t parent) {
  if (::setpgid(0, 0) != 0) child_report(p.report_fd, ReportStage::setup, errno);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) child_report(p.report_fd, ReportStage::setup, errno);
  if (::getppid() != parent) ::_exit(127);  // the keeper already ended
  for (std::size_t i = 0; i < p.mitigation_count; ++i)
    if (::prctl(p.mitigations[i].option, p.mitigations[i].value, 0, 0, 0) != 0)
      child_report(p.report_fd, ReportStage::attributes, errno);
  // The launcher's blocked and ignored signals are its own, not the program's.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  if (::dup2(p.null_fd, 0) < 0 || ::dup2(p.out_fd >= 0 ? p.out_fd : p.null_fd, 1) < 0 ||
      ::dup2(p.null_fd, 2) < 0)
    child_report(p.report_fd, ReportStage::setup, errno);
  if (p.folder && ::chdir(p.folder) != 0) child_report(p.report_fd, ReportStage::setup, errno);
  // Nothing else of the launcher reaches the program; the file and the report pipe stay open
  // until the exec itself closes them.
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < 65536; ++fd)
      if (fd != p.exe_fd && fd != p.report_fd) ::close(fd);
  }
  ::raise(SIGSTOP);
  ::fexecve(p.exe_fd, p.argv, p.envp);
  child_report(p.report_fd, ReportStage::exec, errno);
}

// The keeper, forked from the launcher's second fork so that it is nobody's zombie in the
// launcher: it becomes a subreaper, starts the program, hands the launcher the program's id
// with a pidfd of the program and of itself, and turns into the keeper program.
[[noreturn]] void run_keeper(const ChildPlan& p) {
  const auto failed = [&](int error) {
    const keeper::Note note{keeper::NoteKind::start_failed, 0, error, 0};
    (void)::send(p.keeper_fd, &note, sizeof note, MSG_NOSIGNAL);
    ::_exit(127);
  };
  if (p.ends_with_launcher && ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) failed(errno);
  const pid_t self = ::getpid();
  const pid_t game = ::_Fork();
  if (game < 0) failed(errno);
  if (game == 0) run_child(p, self);

  int fds[2] = {static_cast<int>(::syscall(SYS_pidfd_open, game, 0)),
                static_cast<int>(::syscall(SYS_pidfd_open, self, 0))};
  keeper::Note hello{keeper::NoteKind::hello, game, self, 0};
  iovec io{&hello, sizeof hello};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  if (fds[0] >= 0 && fds[1] >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(header), fds, sizeof fds);
  }
  (void)::sendmsg(p.keeper_fd, &message, MSG_NOSIGNAL);
  // The keeper holds nothing of the launcher's terminal but its error output.
  (void)::dup2(p.null_fd, 0);
  (void)::dup2(p.null_fd, 1);
  keeper::exec_keeper(p.life_fd, p.keeper_fd, game, p.ends_with_launcher);
  // Without its own program the game cannot be kept: it does not run.
  ::kill(game, SIGKILL);
  failed(errno);
  ::_exit(127);
}

// Pointers into strings that outlive the fork; each buffer is wiped when dropped.
class ArgVector {
 public:
  explicit ArgVector(std::vector<std::string> items) : items_(std::move(items)) {
    for (auto& s : items_) ptrs_.push_back(s.data());
    ptrs_.push_back(nullptr);
  }
  ~ArgVector() {
    for (auto& s : items_) wipe_string(s);
  }
  char* const* get() { return ptrs_.data(); }

 private:
  std::vector<std::string> items_;
  std::vector<char*> ptrs_;
};

// One note from the keeper, with the descriptors it carried; false once the keeper is gone.
bool receive_note(int fd, keeper::Note& note, int* fds = nullptr, std::size_t fd_count = 0) {
  iovec io{&note, sizeof note};
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do {
    got = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  for (cmsghdr* h = CMSG_FIRSTHDR(&message); h != nullptr; h = CMSG_NXTHDR(&message, h)) {
    if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t carried = (h->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < carried; ++i) {
      int received = -1;
      std::memcpy(&received, CMSG_DATA(h) + i * sizeof(int), sizeof(int));
      if (fds != nullptr && i < fd_count) {
        fds[i] = received;
      } else {
        ::close(received);
      }
    }
  }
  return got == static_cast<ssize_t>(sizeof note);
}

bool poll_readable(int fd, std::chrono::milliseconds limit) {
  pollfd p{fd, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, static_cast<int>(limit.count()));
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

}  // namespace

std::vector<Mitigation> default_mitigations() { return {Mitigation{PR_SET_NO_NEW_PRIVS, 1}}; }
std::vector<Mitigation> direct_start_mitigations() { return default_mitigations(); }

[[nodiscard]] std::expected<UniqueFd, std::error_code> open_program_file(const std::filesystem::path& path,
                                                                         LastLink links) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (links == LastLink::refuse ? O_NOFOLLOW : 0)));
  if (!fd) return std::unexpected(std::error_code(errno, std::generic_category()));
  struct stat st {};
  if (::fstat(static_cast<int>(fd.get()), &st) != 0 || !S_ISREG(st.st_mode))
    return std::unexpected(std::make_error_code(std::errc::permission_denied));
  return fd;
}

void note_launcher_exit_code(pid_t pid, std::uint32_t exit_code) {
  std::lock_guard lock(g_codes_lock);
  g_launcher_codes[pid] = exit_code;
}

[[nodiscard]] std::expected<StartedChild, StartFailure> start_suspended(const StartRequest& request) {
  using Stage = StartFailure::Stage;
  auto words = split_command_line(request.command_line);
  if (!words || words->empty()) return std::unexpected(StartFailure{Stage::create, EINVAL});
  ArgVector argv(std::move(*words));
  ArgVector envp(request.environment);
  const std::string folder = request.working_folder ? request.working_folder->native() : std::string();
  const int life_fd = keeper::life_pipe_read_end();
  if (life_fd < 0 || keeper::own_program_fd() < 0)
    return std::unexpected(StartFailure{Stage::create, EMFILE});

  int report[2] = {-1, -1}, link[2] = {-1, -1};
  int null_fd = -1, out[2] = {-1, -1};
  const auto fail = [&](Stage stage, int error) {
    for (int* fd : {&report[0], &report[1], &link[0], &link[1], &null_fd, &out[0], &out[1]}) close_fd(*fd);
    return std::unexpected(StartFailure{stage, error});
  };
  if (::pipe2(report, O_CLOEXEC) != 0) return fail(Stage::create, errno);
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, link) != 0) return fail(Stage::create, errno);
  null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return fail(Stage::pipe, errno);
  if (request.capture_output && ::pipe2(out, O_CLOEXEC) != 0) return fail(Stage::pipe, errno);

  const ChildPlan plan{static_cast<int>(request.executable_fd),
                       report[1],
                       null_fd,
                       out[1],
                       request.working_folder ? folder.c_str() : nullptr,
                       argv.get(),
                       envp.get(),
                       request.mitigations.data(),
                       request.mitigations.size(),
                       life_fd,
                       link[1],
                       request.ends_with_launcher};
  // Two forks: the first ends at once, so the keeper leaves the launcher's tree of waits; the
  // launcher keeps orphans, so the keeper is still its child and what it keeps comes back to the
  // launcher, not to the system's init, should the keeper be killed.
  (void)keep_orphans();
  const pid_t first = ::fork();
  if (first == 0) {
    const pid_t keeper_pid = ::_Fork();
    if (keeper_pid == 0) run_keeper(plan);
    ::_exit(keeper_pid < 0 ? 1 : 0);
  }
  if (first < 0) return fail(Stage::create, errno);
  int first_status = 0;
  while (::waitpid(first, &first_status, 0) < 0 && errno == EINTR) {
  }
  close_fd(report[1]);
  close_fd(link[1]);
  close_fd(out[1]);
  close_fd(null_fd);
  if (!WIFEXITED(first_status) || WEXITSTATUS(first_status) != 0) return fail(Stage::create, EAGAIN);

  keeper::Note hello;
  int handles[2] = {-1, -1};
  if (!receive_note(link[0], hello, handles, 2) || hello.kind != keeper::NoteKind::hello || hello.pid <= 0) {
    for (int& h : handles) close_fd(h);
    return fail(Stage::create,
                hello.kind == keeper::NoteKind::start_failed && hello.code != 0 ? hello.code : ECHILD);
  }
  const pid_t pid = hello.pid;
  forget_launcher_code(pid);
  // Reaped by its pidfd once it ends; a tree it left behind (it was killed) ends with it. The
  // program is its group's leader (a program that does not end with the launcher has no
  // remains ended).
  if (const int watched = ::fcntl(handles[1], F_DUPFD_CLOEXEC, 3); watched >= 0)
    (void)watch_keeper(watched, hello.code, request.ends_with_launcher ? pid : 0);
  ChildProcess child(pid, handles[0], report[0]);
  child.keeper_fd_ = std::exchange(link[0], -1);
  child.keeper_pidfd_ = handles[1];
  child.keeper_pid_ = hello.code;
  report[0] = -1;

  // The child either stops itself, ready to be bound, or ends with its report.
  keeper::Note next;
  if (!receive_note(child.keeper_fd_, next) || next.kind != keeper::NoteKind::stopped) {
    child.reaped_ = true;
    Report r{static_cast<int>(ReportStage::setup),
             next.kind == keeper::NoteKind::start_failed ? next.code : ECHILD};
    if (next.kind != keeper::NoteKind::exited) {
      if (child.pidfd_ >= 0) (void)::syscall(SYS_pidfd_send_signal, child.pidfd_, SIGKILL, nullptr, 0);
    }
    (void)!::read(child.exec_report_fd_, &r, sizeof r);
    return fail(r.stage == static_cast<int>(ReportStage::attributes) ? Stage::attributes : Stage::create,
                r.error);
  }
  return StartedChild{std::move(child), out[0]};
}

ChildProcess::~ChildProcess() {
  close_fd(pidfd_);
  close_fd(exec_report_fd_);
  close_fd(keeper_fd_);
  close_fd(keeper_pidfd_);
}

std::expected<void, ResumeFailure> ChildProcess::resume() {
  if (pid_ <= 0 || reaped_) return std::unexpected(ResumeFailure{false, ESRCH});
  const int sent = pidfd_ >= 0
                       ? static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd_, SIGCONT, nullptr, 0))
                       : ::kill(pid_, SIGCONT);
  if (sent != 0) return std::unexpected(ResumeFailure{false, errno});
  if (exec_report_fd_ < 0) return {};
  Report r{};
  ssize_t got;
  do {
    got = ::read(static_cast<int>(exec_report_fd_), &r, sizeof r);
  } while (got < 0 && errno == EINTR);
  close_fd(exec_report_fd_);
  if (got == static_cast<ssize_t>(sizeof r)) {
    (void)wait();
    return std::unexpected(ResumeFailure{true, r.error});
  }
  return {};
}

std::expected<void, int> ChildProcess::terminate(std::uint32_t exit_code) {
  if (pid_ <= 0 || reaped_) return std::unexpected(ESRCH);
  note_launcher_exit_code(pid_, exit_code);
  // Through the pidfd: an id that was freed meanwhile cannot name another process.
  const int sent = pidfd_ >= 0
                       ? static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0))
                       : ::kill(pid_, SIGKILL);
  if (sent != 0) return std::unexpected(errno);
  return {};
}

std::uint32_t ChildProcess::wait() {
  if (pid_ <= 0 || reaped_) return 0;
  keeper::Note note;
  while (receive_note(keeper_fd_, note)) {
    if (note.kind != keeper::NoteKind::exited) continue;
    reaped_ = true;
    return exit_code_of(pid_, note.code, note.status);
  }
  reaped_ = true;
  forget_launcher_code(pid_);
  return 0;
}

std::optional<std::uint32_t> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  if (pid_ <= 0 || reaped_) return 0;
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (!poll_readable(keeper_fd_, std::max(left, std::chrono::milliseconds(0)))) return std::nullopt;
    keeper::Note note;
    if (!receive_note(keeper_fd_, note)) {
      reaped_ = true;
      forget_launcher_code(pid_);
      return 0;
    }
    if (note.kind == keeper::NoteKind::exited) {
      reaped_ = true;
      return exit_code_of(pid_, note.code, note.status);
    }
  }
}

bool ChildProcess::ended_within(std::chrono::milliseconds limit) const {
  if (pid_ <= 0 || reaped_) return true;
  if (pidfd_ >= 0) return poll_readable(static_cast<int>(pidfd_), limit);
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (::kill(pid_, 0) != 0) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace qlm::platform
