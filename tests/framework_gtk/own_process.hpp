#pragma once
// Runs the current test again in a process of its own: the launcher keeps one-per-process slots
// (the base install job, the update controller's hooks) that the first launcher app of a process
// fills, so a test that walks the whole launcher after another one in the same binary would meet
// that app's leftovers.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace qlm::test {

// True in the child, which then runs the test's body; in the parent, starts the child with only
// this test selected, waits for it and fails when it did not pass.
inline bool in_own_process() {
  static constexpr const char* kMark = "QLM_TEST_OWN_PROCESS";
  if (const char* mark = ::getenv(kMark); mark && std::string(mark) == "1") return true;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string self = "/proc/self/exe";
  std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::vector<std::string> env_text{std::string(kMark) + "=1"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind(std::string(kMark) + "=", 0) != 0) env_text.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
    ADD_FAILURE() << "the test's own process did not start";
    return false;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test failed in its own process (its output is above)";
  return false;
}

}  // namespace qlm::test
