// Linux only: a signal sent to a process may be taken by any of its threads, so the close request
// must run the exit sequence whichever thread it reaches. Windows has no such request: another
// launcher posts a close message to the one hidden window whose thread serves it.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

#include "app_frame/launcher_process.hpp"

namespace qlm {
namespace {

using namespace std::chrono_literals;
using test::LauncherProcess;
using test::SecondStartTest;

// The close request sent to one thread of the launcher other than its first, as it may reach a
// thread that a library started before main.
bool terminate_other_thread(const LauncherProcess& launcher) {
  const auto pid = static_cast<pid_t>(launcher.pid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
    if (tid != pid) return ::syscall(SYS_tgkill, pid, tid, SIGTERM) == 0;
  }
  return false;
}

TEST_F(SecondStartTest, AClosingRequestReachingAnyThreadRunsTheExitSequence) {
  LauncherProcess launcher(dir_.path(), {});
  ASSERT_TRUE(ready());
  ASSERT_TRUE(terminate_other_thread(launcher));
  EXPECT_EQ(launcher.wait_exit(20s), 0);
  EXPECT_NE(exit_log().find("shutdown stage=complete elapsedMs="), std::string::npos) << exit_log();
}

}  // namespace
}  // namespace qlm
