#pragma once
// For the tests of what the launcher does once per process: its whole setup fills process-wide
// slots with its application and starts threads that live until the process ends, so a second
// application in the same process would meet the first one's. Such a test runs in a fresh process
// of the same test binary (the binary started again for this one case, with its own Xvfb where it
// needs one), so the binary's other tests, run whole, neither see nor leave that state. The
// child's output joins the run's; its failures fail the test. Linux starts it with posix_spawn,
// Windows with CreateProcessW.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace qlm::test {

inline constexpr const char* kOwnProcessVariable = "QLM_TEST_OWN_PROCESS";
// A file the started process writes once its case's body begins: a process that ran no case
// (a name its filter did not match) ends with 0 too, and must not pass for the case.
inline constexpr const char* kOwnProcessMarkVariable = "QLM_TEST_OWN_PROCESS_MARK";

// Where the process started for the current case marks that its body began.
inline std::filesystem::path own_process_mark() {
  static int count = 0;
#ifdef _WIN32
  const auto id = GetCurrentProcessId();
#else
  const auto id = ::getpid();
#endif
  return std::filesystem::temp_directory_path() /
         ("qlm-own-process-" + std::to_string(id) + "-" + std::to_string(++count) + ".mark");
}

// In the process started for a case: marks that its body began. A case that starts itself again
// by hand (not through in_own_process) calls it where its body begins.
inline void mark_own_process_ran() {
  if (const char* mark = ::getenv(kOwnProcessMarkVariable)) {
    if (std::FILE* f = std::fopen(mark, "w")) std::fclose(f);
  }
}

// After the started process ended with 0: its case must have run.
inline void expect_own_process_ran(const std::string& name, const std::filesystem::path& mark) {
  std::error_code ignored;
  EXPECT_TRUE(std::filesystem::exists(mark, ignored))
      << name << " did not run in its own process (its output is above)";
  std::filesystem::remove(mark, ignored);
}

inline std::string current_test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

inline bool is_own_process_entry(const std::string& entry) {
  return entry.starts_with("GTEST_") || entry.starts_with(std::string(kOwnProcessVariable) + "=") ||
         entry.starts_with(std::string(kOwnProcessMarkVariable) + "=");
}

#ifdef _WIN32
// Starts `program` (this binary when empty) for the case `name` and waits for it; with a
// `token` (a primary token), the child runs as that token says (a limited one, say).
inline void run_own_process(const std::string& name, const std::string& program, HANDLE token = nullptr) {
  std::wstring self(MAX_PATH, L'\0');
  if (program.empty()) {
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  } else {
    self = std::filesystem::path(program).native();
  }
  // The child runs exactly this case: no shard of the parent's, no filter from the environment.
  std::wstring block;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* e = env; *e; e += wcslen(e) + 1) {
      const std::wstring entry = e;
      if (is_own_process_entry(std::string(entry.begin(), entry.end()))) continue;
      block += entry;
      block.push_back(L'\0');
    }
    FreeEnvironmentStringsW(env);
  }
  const std::wstring wide_name(name.begin(), name.end());
  block += std::wstring(kOwnProcessVariable, kOwnProcessVariable + std::strlen(kOwnProcessVariable)) + L"=" +
           wide_name;
  block.push_back(L'\0');
  const auto mark = own_process_mark();
  block +=
      std::wstring(kOwnProcessMarkVariable, kOwnProcessMarkVariable + std::strlen(kOwnProcessMarkVariable)) +
      L"=" + mark.native();
  block.push_back(L'\0');
  block.push_back(L'\0');
  std::wstring line = L"\"" + self + L"\" --gtest_filter=" + wide_name;
  std::fflush(stdout);
  std::fflush(stderr);
  // The child writes to this run's own output.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  HANDLE inherited[3] = {};
  const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 3; ++i) {
    const HANDLE mine = GetStdHandle(which[i]);
    if (mine != nullptr && mine != INVALID_HANDLE_VALUE)
      DuplicateHandle(GetCurrentProcess(), mine, GetCurrentProcess(), &inherited[i], 0, TRUE,
                      DUPLICATE_SAME_ACCESS);
  }
  startup.hStdInput = inherited[0];
  startup.hStdOutput = inherited[1];
  startup.hStdError = inherited[2];
  PROCESS_INFORMATION created{};
  const BOOL started =
      token != nullptr
          ? CreateProcessAsUserW(token, self.c_str(), line.data(), nullptr, nullptr, TRUE,
                                 CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &created)
          : CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                           block.data(), nullptr, &startup, &created);
  const DWORD error = started ? 0 : GetLastError();
  for (HANDLE h : inherited)
    if (h != nullptr) CloseHandle(h);
  ASSERT_TRUE(started) << "cannot start the test's own process: error " << error;
  CloseHandle(created.hThread);
  WaitForSingleObject(created.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(created.hProcess, &code);
  CloseHandle(created.hProcess);
  EXPECT_EQ(code, 0u) << name << " failed in its own process (exit code " << code << "; its output is above)";
  if (code == 0) expect_own_process_ran(name, mark);
}
#else
// Starts `program` (this binary when empty) for the case `name` and waits for it.
inline void run_own_process(const std::string& name, std::string program) {
  if (program.empty()) program = "/proc/self/exe";
  // The child runs exactly this case: no shard of the parent's, no filter from the environment.
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (is_own_process_entry(entry)) continue;
    env_text.push_back(entry);
  }
  env_text.push_back(std::string(kOwnProcessVariable) + "=" + name);
  const auto mark = own_process_mark();
  env_text.push_back(std::string(kOwnProcessMarkVariable) + "=" + mark.string());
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
  const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  EXPECT_TRUE(passed) << name << " failed in its own process ("
                      << (WIFSIGNALED(status) ? "signal " : "exit code ")
                      << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status))
                      << "; its output is above)";
  if (passed) expect_own_process_ran(name, mark);
}
#endif

// Runs `body` here when this process is the one started for the current test; otherwise starts
// that process (this binary, or the copy of it at `program`) and waits for it.
template <typename F>
void in_own_process(F body, std::string program = {}) {
  const std::string name = current_test_name();
  if (const char* own = ::getenv(kOwnProcessVariable); own && name == own) {
    mark_own_process_ran();
    body();
    return;
  }
  run_own_process(name, program);
}

}  // namespace qlm::test

// A test whose whole body runs in a process of its own (see above).
#define QLM_OWN_PROCESS_TEST(suite, name)                                              \
  static void suite##_##name##_in_own_process();                                       \
  TEST(suite, name) { ::qlm::test::in_own_process(&suite##_##name##_in_own_process); } \
  static void suite##_##name##_in_own_process()
