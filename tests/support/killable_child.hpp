#pragma once
// A program a test starts on either system: a helper of a crash trial, or the real launcher. Started
// with its arguments (and an environment of the test's choosing), its standard output on a pipe the
// test reads or in a file, its standard error the test's own or in a file; waited for with a
// bound, held still and let go again (SIGSTOP and SIGCONT on Linux, every thread suspended and
// resumed on Windows), and killed at any moment, with no chance to clean up: SIGKILL on Linux,
// TerminateProcess on Windows (the same trial).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
// winsock2.h first: httplib, which many tests include after this, needs it before windows.h.
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <cctype>

#include "platform/windows/wide_text.hpp"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;
#endif

namespace qlm::test {

struct KillableChildOptions {
  // Standard output goes here (made anew) when given, else to the pipe `read_byte` reads.
  std::optional<std::filesystem::path> output_file;
  // A child that is killed must not spend its last moments in a sanitised build's leak checker.
  bool leak_check = false;
  // Standard error goes here (made anew) when given, else to the test's own.
  std::optional<std::filesystem::path> error_file;
  // The child's whole environment as "NAME=value" entries (UTF-8) when given, else this
  // process's own; `environment_with` adds entries to this process's own.
  std::optional<std::vector<std::string>> environment;
};

struct ChildEnd {
  bool killed = false;  // our kill ended it
  int exit_code = -1;   // when it ended by itself
};

// This process's environment with `entries` ("NAME=value") added, each replacing the entry of its
// name (names ignore letter case on Windows, as the system's own do).
inline std::vector<std::string> environment_with(const std::vector<std::string>& entries) {
  const auto name_of = [](const std::string& entry) {
    std::string name = entry.substr(0, entry.find('=', 1));
#ifdef _WIN32
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
#endif
    return name;
  };
  std::vector<std::string> out;
#ifdef _WIN32
  if (wchar_t* own = GetEnvironmentStringsW()) {
    for (const wchar_t* e = own; *e; e += wcslen(e) + 1) out.push_back(platform::windows::to_utf8(e));
    FreeEnvironmentStringsW(own);
  }
#else
  for (char** e = environ; *e; ++e) out.emplace_back(*e);
#endif
  for (const auto& entry : entries) {
    std::erase_if(out, [&](const std::string& own) { return name_of(own) == name_of(entry); });
    out.push_back(entry);
  }
  return out;
}

class KillableChild {
 public:
  KillableChild(const std::string& program, const std::vector<std::string>& args,
                const KillableChildOptions& options = {}) {
    start(program, args, options);
  }
  KillableChild(const KillableChild&) = delete;
  KillableChild& operator=(const KillableChild&) = delete;
  // A child still running when the test gives up on it does not outlive the test.
  ~KillableChild() {
    if (running()) {
      kill();
      (void)wait();
    }
    close_output();
  }

  bool started() const { return started_; }
  // Why the start failed: the step and the system's code ("" once started).
  const std::string& start_failure() const { return start_failure_; }

  // The child's process id (while it runs, or once waited for: the id it had).
  std::int64_t pid() const { return pid_value_; }

  // One byte of the child's standard output; false at its end (or with output to a file).
  bool read_byte(char& byte) {
#ifdef _WIN32
    DWORD got = 0;
    return output_ != nullptr && ReadFile(output_, &byte, 1, &got, nullptr) && got == 1;
#else
    ssize_t got = -1;
    do {
      got = output_ >= 0 ? ::read(output_, &byte, 1) : -1;
    } while (got < 0 && errno == EINTR);
    return got == 1;
#endif
  }

  void close_output() {
#ifdef _WIN32
    if (output_ != nullptr) CloseHandle(std::exchange(output_, nullptr));
#else
    if (output_ >= 0) ::close(std::exchange(output_, -1));
#endif
  }

  void kill() {
    if (!running()) return;
#ifdef _WIN32
    kill_landed_ = TerminateProcess(process_, kKilledCode) != 0;
#else
    kill_landed_ = ::kill(pid_, SIGKILL) == 0;
#endif
  }

  // The end within `limit`, or none while the child still runs.
  std::optional<ChildEnd> wait_for(std::chrono::milliseconds limit) {
    if (!running()) return end_;
#ifdef _WIN32
    const DWORD ms = static_cast<DWORD>(std::clamp<long long>(limit.count(), 0, 0xFFFFFFFELL));
    if (WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return std::nullopt;
    return wait();
#else
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      const pid_t got = ::waitpid(pid_, &status, WNOHANG);
      if (got == pid_) return ended(status);
      if (got < 0 && errno != EINTR) return std::nullopt;
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
#endif
  }

  // Holds the child still (none of its threads runs) until `resume`; false when it could not.
  bool suspend() { return hold(true); }
  bool resume() { return hold(false); }

  // Waits for the end and tells how it came.
  ChildEnd wait() {
    if (!running()) return end_;
#ifdef _WIN32
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    CloseHandle(std::exchange(process_, nullptr));
    // A kill that came after the child had ended by itself leaves the child's own code.
    end_.killed = kill_landed_ && code == kKilledCode;
    if (!end_.killed) end_.exit_code = static_cast<int>(code);
#else
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ended(status);
#endif
    return end_;
  }

 private:
#ifdef _WIN32
  static constexpr DWORD kKilledCode = 0xDEAD;

  bool running() const { return process_ != nullptr; }

  // The quoting CommandLineToArgvW and the C runtime undo.
  static std::wstring quoted(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : word) {
      if (c == L'\\') {
        ++slashes;
        continue;
      }
      out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
      slashes = 0;
      out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
  }

  static std::wstring wide(const std::string& text) { return platform::windows::to_wide(text); }

  // Windows suspends threads, not processes: each thread of the child, as a snapshot lists them.
  bool hold(bool suspend) {
    if (!running()) return false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    bool any = false, all = true;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID != static_cast<DWORD>(pid_value_)) continue;
      HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
      if (thread == nullptr) continue;  // it ended meanwhile
      const DWORD count = suspend ? SuspendThread(thread) : ResumeThread(thread);
      CloseHandle(thread);
      any = true;
      all = all && count != static_cast<DWORD>(-1);
    }
    CloseHandle(snapshot);
    return any && all;
  }

  void start(const std::string& program, const std::vector<std::string>& args,
             const KillableChildOptions& options) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_write = nullptr;
    if (options.output_file) {
      out_write = CreateFileW(options.output_file->c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
      if (out_write == INVALID_HANDLE_VALUE) return fail("the output file");
    } else {
      if (!CreatePipe(&output_, &out_write, &inherit, 0)) return fail("the output pipe");
      SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    }
    HANDLE err = nullptr;
    if (options.error_file) {
      err = CreateFileW(options.error_file->c_str(), GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
      if (err == INVALID_HANDLE_VALUE) err = nullptr;
    } else {
      DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &err, 0, TRUE,
                      DUPLICATE_SAME_ACCESS);
    }
    std::wstring environment;
    if (options.environment) {
      for (const auto& entry : *options.environment) environment += platform::windows::to_wide(entry) + L'\0';
      environment += L'\0';
    }
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                            0, nullptr);
    std::wstring line = quoted(wide(program));
    for (const auto& a : args) line += L" " + quoted(wide(a));
    // The child inherits its three standard handles and nothing else (not the test's own output,
    // which the test runner waits on), and gets no console of its own.
    HANDLE inherited[3] = {in, out_write, err};
    SIZE_T list_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<unsigned char> list_bytes(list_size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
    const bool listed = InitializeProcThreadAttributeList(list, 1, 0, &list_size) &&
                        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                  sizeof inherited, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in;
    startup.StartupInfo.hStdOutput = out_write;
    startup.StartupInfo.hStdError = err;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION created{};
    const std::wstring path = wide(program);
    const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | DETACHED_PROCESS |
                        (options.environment ? CREATE_UNICODE_ENVIRONMENT : 0);
    if (listed && CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                 options.environment ? environment.data() : nullptr, nullptr,
                                 &startup.StartupInfo, &created)) {
      CloseHandle(created.hThread);
      process_ = created.hProcess;
      pid_value_ = created.dwProcessId;
      started_ = true;
    } else {
      fail(listed ? "CreateProcessW" : "the handle list");
    }
    if (listed) DeleteProcThreadAttributeList(list);
    CloseHandle(out_write);
    if (err != nullptr) CloseHandle(err);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  }

  void fail(const char* step) {
    start_failure_ = std::string(step) + ": error " + std::to_string(GetLastError());
  }

  HANDLE process_ = nullptr;
  HANDLE output_ = nullptr;
#else
  bool running() const { return pid_ > 0; }

  bool hold(bool suspend) { return running() && ::kill(pid_, suspend ? SIGSTOP : SIGCONT) == 0; }

  ChildEnd ended(int status) {
    pid_ = -1;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      end_.killed = true;
    else if (WIFEXITED(status))
      end_.exit_code = WEXITSTATUS(status);
    return end_;
  }

  void start(const std::string& program, const std::vector<std::string>& args,
             const KillableChildOptions& options) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipe_fds[2] = {-1, -1};
    if (!options.output_file && ::pipe(pipe_fds) != 0) {
      start_failure_ = std::string("the output pipe: ") + std::strerror(errno);
      return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (options.output_file) {
      ::posix_spawn_file_actions_addopen(&actions, 1, options.output_file->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else {
      // The read end goes first: it may itself be the descriptor the write end is given as.
      ::posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
      ::posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    }
    if (options.error_file)
      ::posix_spawn_file_actions_addopen(&actions, 2, options.error_file->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> own;
    if (!options.environment)
      for (char** e = environ; *e; ++e) own.emplace_back(*e);
    std::vector<std::string> env_text;
    std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0";
    for (const auto& e : options.environment ? *options.environment : own) {
      if (!options.leak_check && e.starts_with("ASAN_OPTIONS="))
        sanitizer += ":" + e.substr(13);
      else
        env_text.push_back(e);
    }
    if (!options.leak_check) env_text.push_back(sanitizer);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
    output_ = pipe_fds[0];
    if (spawned == 0) {
      pid_ = pid;
      pid_value_ = pid;
      started_ = true;
    } else {
      start_failure_ = std::string("posix_spawn: ") + std::strerror(spawned);
    }
  }

  pid_t pid_ = -1;
  int output_ = -1;
#endif
  std::int64_t pid_value_ = -1;
  bool started_ = false;
  std::string start_failure_;
  bool kill_landed_ = false;
  ChildEnd end_;
};

// For a child that writes one byte when its work begins and another when it is done: the time
// between the two (its start-up left out). Its output is closed then.
inline std::chrono::microseconds time_child_work(KillableChild& child) {
  char byte = 0;
  (void)child.read_byte(byte);
  const auto start = std::chrono::steady_clock::now();
  (void)child.read_byte(byte);
  const auto took =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  child.close_output();
  return took;
}

}  // namespace qlm::test
