#pragma once
// One Xvfb display for the whole test process, started on first use and stopped at exit (or
// killed with the process). The web view's sandbox cannot run as root here, so the tests (and
// only they) switch it off.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/tied_child.hpp"

namespace qlm::test {

inline pid_t& xvfb_pid() {
  static pid_t pid = 0;
  return pid;
}

inline void stop_xvfb() {
  if (xvfb_pid() > 0) {
    ::kill(xvfb_pid(), SIGTERM);
    ::waitpid(xvfb_pid(), nullptr, 0);
    xvfb_pid() = 0;
  }
}

// Starts Xvfb on a free display number and points DISPLAY at it; false when it cannot start.
inline bool ensure_display() {
  static const bool ok = [] {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return false;
    // Both ends above 3, so handing the write end to the child as fd 3 cannot clobber either.
    int fds[2] = {::fcntl(pipe_fds[0], F_DUPFD_CLOEXEC, 10), ::fcntl(pipe_fds[1], F_DUPFD_CLOEXEC, 10)};
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    // Tied to this process: a test process that dies leaves no display server behind.
    const pid_t pid =
        start_tied({QLM_XVFB, "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}, fds[1]);
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      return false;
    }
    xvfb_pid() = pid;
    std::atexit(stop_xvfb);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return false;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    // A test never reaches beyond this machine: services a test does not fake answer nothing.
    for (const char* service : {"QLM_ACCOUNT_URL", "QLM_PAY_URL", "QLM_CONTENT_URL", "QLM_MODULE_URL"}) {
      ::setenv(service, "https://127.0.0.1:9", 0);
    }
    // No session bus is started on the X display: one tied to it would end with the display.
    if (!::getenv("DBUS_SESSION_BUS_ADDRESS")) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    return true;
  }();
  return ok;
}

}  // namespace qlm::test
