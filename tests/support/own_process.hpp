#pragma once
// For the tests of what the launcher does once per process: its whole setup fills process-wide
// slots with its application and starts threads that live until the process ends, so a second
// application in the same process would meet the first one's. Such a test runs in a fresh process
// of the same test binary (the binary started again for this one case, with its own Xvfb where it
// needs one), so the binary's other tests, run whole, neither see nor leave that state. The
// child's output joins the run's; its failures fail the test.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace qlm::test {

inline constexpr const char* kOwnProcessVariable = "QLM_TEST_OWN_PROCESS";

inline std::string current_test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

// Runs `body` here when this process is the one started for the current test; otherwise starts
// that process (this binary, or the copy of it at `program`) and waits for it.
template <typename F>
void in_own_process(F body, std::string program = "/proc/self/exe") {
  const std::string name = current_test_name();
  if (const char* own = ::getenv(kOwnProcessVariable); own && name == own) {
    body();
    return;
  }
  // The child runs exactly this case: no shard of the parent's, no filter from the environment.
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("GTEST_") || entry.starts_with(std::string(kOwnProcessVariable) + "=")) continue;
    env_text.push_back(entry);
  }
  env_text.push_back(std::string(kOwnProcessVariable) + "=" + name);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=" + name;
  char* argv[] = {program.data(), filter.data(), nullptr};
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data());
  ASSERT_EQ(spawned, 0) << "cannot start the test's own process: " << std::strerror(spawned);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << name << " failed in its own process (" << (WIFSIGNALED(status) ? "signal " : "exit code ")
      << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status)) << "; its output is above)";
}

}  // namespace qlm::test

// A test whose whole body runs in a process of its own (see above).
#define QLM_OWN_PROCESS_TEST(suite, name)                                              \
  static void suite##_##name##_in_own_process();                                       \
  TEST(suite, name) { ::qlm::test::in_own_process(&suite##_##name##_in_own_process); } \
  static void suite##_##name##_in_own_process()
