// A process that keeps orphans (as the launcher does once a game started) reaps those no keeper
// owns, such as what an opener left behind, and never a child its own starter waits for.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/adopted_processes.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

extern char** environ;

namespace qlm::platform {
namespace {

using namespace std::chrono_literals;

pid_t spawn_shell(const std::string& script) {
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return -1;
  return pid;
}

int exit_code_of(pid_t pid) {
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (got != pid) return -1000 - errno;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The state letter /proc gives the process, or 0 once it is gone (reaped).
char state_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  const auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

QLM_OWN_PROCESS_TEST(OrphanReaper, OrphansAreReapedAndOwnChildrenKeepTheirExitCodes) {
  ASSERT_TRUE(keep_orphans());
  reap_orphans_kept();
  test::TempFolder dir;
  const auto pid_file = dir.path() / "orphan.pid";
  // A shell that leaves a short-lived program behind, as an opener leaves a browser: its orphan
  // comes to this process, which started neither it nor anything that waits for it.
  const pid_t opener = spawn_shell("sleep 0.2 & echo $! > '" + pid_file.string() + "'");
  ASSERT_GT(opener, 0);
  ASSERT_EQ(exit_code_of(opener), 0);
  pid_t orphan = 0;
  std::ifstream(pid_file) >> orphan;
  ASSERT_GT(orphan, 0);

  // Meanwhile children this process starts and waits for itself get their own ends.
  for (int round = 0; round < 40; ++round) {
    const pid_t own = spawn_shell("exit " + std::to_string(round % 7 + 1));
    ASSERT_GT(own, 0);
    ASSERT_EQ(exit_code_of(own), round % 7 + 1) << "round " << round;
  }
  char state = state_of(orphan);
  for (const auto until = std::chrono::steady_clock::now() + 60s;
       state != 0 && std::chrono::steady_clock::now() < until; state = state_of(orphan))
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(state, 0) << "the orphan " << orphan << " stays as a zombie";
}

}  // namespace
}  // namespace qlm::platform
