#pragma once
// Starts a helper program of a test (a display server, the fake network) that ends with the test
// process, even when that process dies without its clean-up (a sanitizer's report, a watchdog):
// the kernel kills the helper when the thread that started it ends, so start it from the test's
// main thread. Between the fork and the exec only async-signal-safe calls: the test process has
// other threads.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qlm::test {

// `args[0]` is the program's path. `fd3`, when given, becomes the helper's descriptor 3, and
// `out` its standard output. Answers the helper's process id, or -1 when it could not be started.
inline pid_t start_tied(std::vector<std::string> args, int fd3 = -1, int out = -1) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (fd3 >= 0 && ::dup2(fd3, 3) < 0) ::_exit(127);
  if (out >= 0 && ::dup2(out, 1) < 0) ::_exit(127);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace qlm::test
