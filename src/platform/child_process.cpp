#include "platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "platform/credentials/secret_text.hpp"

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

std::uint32_t exit_code_of(pid_t pid, int status) {
  const auto launcher = take_launcher_code(pid);
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    if (WTERMSIG(status) == SIGKILL && launcher) return *launcher;
    return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  }
  return 0;
}

// Forks happen on one thread that lives as long as the process, so the parent-death signal
// that the children arm fires when the launcher ends, not when some pool thread does.
class Spawner {
 public:
  static Spawner& instance() {
    static Spawner* spawner = new Spawner();  // never destroyed: its thread outlives static teardown
    return *spawner;
  }
  void run(const std::function<void()>& work) {
    std::mutex done_lock;
    std::condition_variable done_cv;
    bool done = false;
    {
      std::lock_guard lock(lock_);
      queue_.push_back([&] {
        work();
        std::lock_guard l(done_lock);
        done = true;
        done_cv.notify_one();
      });
    }
    cv_.notify_one();
    std::unique_lock l(done_lock);
    done_cv.wait(l, [&] { return done; });
  }

 private:
  Spawner() {
    std::thread([this] {
      pthread_setname_np(pthread_self(), "game-spawner");
      for (;;) {
        std::function<void()> next;
        {
          std::unique_lock lock(lock_);
          cv_.wait(lock, [&] { return !queue_.empty(); });
          next = std::move(queue_.front());
          queue_.pop_front();
        }
        next();
      }
    }).detach();
  }
  std::mutex lock_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void close_fd(NativeFile& fd) {
  if (fd >= 0) ::close(static_cast<int>(fd));
  fd = kNoFile;
}

int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Only async-signal-safe calls from here to the exec: the launcher has other threads.
[[noreturn]] void child_report(int fd, ReportStage stage, int error) {
  const Report r{static_cast<int>(stage), error};
  (void)!::write(fd, &r, sizeof r);
  ::_exit(127);
}

struct ChildPlan {
  int exe_fd, report_fd, null_fd, out_fd;
  pid_t parent;
  const char* folder;
  char* const* argv;
  char* const* envp;
  const Mitigation* mitigations;
  std::size_t mitigation_count;
};

[[noreturn]] void run_child(const ChildPlan& p) {
  if (::setpgid(0, 0) != 0) child_report(p.report_fd, ReportStage::setup, errno);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) child_report(p.report_fd, ReportStage::setup, errno);
  if (::getppid() != p.parent) ::_exit(127);  // the launcher already ended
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
  if (::dup2(p.null_fd, 0) < 0 || ::dup2(p.out_fd >= 0 ? p.out_fd : p.null_fd, 1) < 0 || ::dup2(p.null_fd, 2) < 0)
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

}  // namespace

std::vector<Mitigation> default_mitigations() { return {Mitigation{PR_SET_NO_NEW_PRIVS, 1}}; }

std::expected<UniqueFd, std::error_code> open_program_file(const std::filesystem::path& path, LastLink links) {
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

std::expected<StartedChild, StartFailure> start_suspended(const StartRequest& request) {
  using Stage = StartFailure::Stage;
  auto words = split_command_line(request.command_line);
  if (!words || words->empty()) return std::unexpected(StartFailure{Stage::create, EINVAL});
  ArgVector argv(std::move(*words));
  ArgVector envp(request.environment);
  const std::string folder = request.working_folder ? request.working_folder->string() : std::string();

  int report[2] = {-1, -1};
  if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(StartFailure{Stage::create, errno});
  int null_fd = -1, out[2] = {-1, -1};
  const auto fail = [&](Stage stage, int error) {
    close_fd(report[0]);
    close_fd(report[1]);
    close_fd(null_fd);
    close_fd(out[0]);
    close_fd(out[1]);
    return std::unexpected(StartFailure{stage, error});
  };
  null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return fail(Stage::pipe, errno);
  if (request.capture_output && ::pipe2(out, O_CLOEXEC) != 0) return fail(Stage::pipe, errno);

  const ChildPlan plan{static_cast<int>(request.executable_fd),
                       report[1],
                       null_fd,
                       out[1],
                       ::getpid(),
                       request.working_folder ? folder.c_str() : nullptr,
                       argv.get(),
                       envp.get(),
                       request.mitigations.data(),
                       request.mitigations.size()};
  pid_t pid = -1;
  int fork_error = 0;
  Spawner::instance().run([&] {
    pid = ::fork();
    if (pid == 0) run_child(plan);
    if (pid < 0) fork_error = errno;
  });
  if (pid < 0) return fail(Stage::create, fork_error);
  forget_launcher_code(pid);
  close_fd(report[1]);
  close_fd(out[1]);
  close_fd(null_fd);

  // The child either stops itself, ready to be bound, or ends with its report.
  siginfo_t info{};
  int waited;
  do {
    waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WEXITED);
  } while (waited != 0 && errno == EINTR);
  if (waited != 0 || info.si_code != CLD_STOPPED) {
    Report r{static_cast<int>(ReportStage::setup), ECHILD};
    if (waited != 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    (void)!::read(report[0], &r, sizeof r);
    return fail(r.stage == static_cast<int>(ReportStage::attributes) ? Stage::attributes : Stage::create, r.error);
  }
  ChildProcess child(pid, open_pidfd(pid), report[0]);
  report[0] = -1;
  return StartedChild{std::move(child), out[0]};
}

ChildProcess::~ChildProcess() {
  close_fd(pidfd_);
  close_fd(exec_report_fd_);
}

std::expected<void, ResumeFailure> ChildProcess::resume() {
  if (pid_ <= 0 || reaped_) return std::unexpected(ResumeFailure{false, ESRCH});
  if (::kill(pid_, SIGCONT) != 0) return std::unexpected(ResumeFailure{false, errno});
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
  if (::kill(pid_, SIGKILL) != 0) return std::unexpected(errno);
  return {};
}

std::uint32_t ChildProcess::wait() {
  if (pid_ <= 0 || reaped_) return 0;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &status, 0);
  } while (got < 0 && errno == EINTR);
  reaped_ = true;
  if (got != pid_) {
    forget_launcher_code(pid_);
    return 0;
  }
  return exit_code_of(pid_, status);
}

std::optional<std::uint32_t> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  if (pid_ <= 0 || reaped_) return 0;
  if (!ended_within(limit)) return std::nullopt;
  int status = 0;
  const pid_t got = ::waitpid(pid_, &status, WNOHANG);
  if (got == 0) return std::nullopt;
  reaped_ = true;
  if (got != pid_) {
    forget_launcher_code(pid_);
    return 0;
  }
  return exit_code_of(pid_, status);
}

bool ChildProcess::ended_within(std::chrono::milliseconds limit) const {
  if (pid_ <= 0 || reaped_) return true;
  if (pidfd_ >= 0) {
    pollfd p{static_cast<int>(pidfd_), POLLIN, 0};
    int r;
    do {
      r = ::poll(&p, 1, static_cast<int>(limit.count()));
    } while (r < 0 && errno == EINTR);
    return r > 0;
  }
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
      return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace qlm::platform
