#pragma once
// Whether a process of a test still lives, by its id, on either system.
#ifdef _WIN32
// winsock2.h first: httplib, which many tests include after this, needs it before windows.h.
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>
#else
#include <signal.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "support/temp_folder.hpp"

namespace qlm::test {

// Whether a process with this id still exists (a zombie, or an ended process whose handle is
// still open, counts as gone).
inline bool process_alive(std::int64_t pid) {
#ifdef _WIN32
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
#else
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return false;
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
#endif
}

inline bool wait_gone(std::int64_t pid, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (!process_alive(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The children this process has left, as "NAME (pid N)" lines: empty when none lives (on POSIX
// also none ended and not yet reaped), as after a failed start.
inline std::string children_left() {
#ifdef _WIN32
  // A process records its parent's id, not its parent: an older process whose parent ended and
  // whose id this process then got names it too. Only one made after this process began is its
  // child.
  FILETIME mine{}, unused{};
  FILETIME ignored_exit{}, ignored_kernel{};
  GetProcessTimes(GetCurrentProcess(), &mine, &ignored_exit, &ignored_kernel, &unused);
  const auto made_since = [&](DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return true;  // cannot tell: counted
    FILETIME created{}, exit_time{}, kernel{}, user{};
    const bool known = GetProcessTimes(process, &created, &exit_time, &kernel, &user) != 0;
    CloseHandle(process);
    return !known || CompareFileTime(&created, &mine) >= 0;
  };
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return "(no process snapshot)";
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  std::string left;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == GetCurrentProcessId() && process_alive(entry.th32ProcessID) &&
        made_since(entry.th32ProcessID)) {
      std::string name;
      for (const wchar_t* c = entry.szExeFile; *c != 0; ++c) name += *c < 128 ? static_cast<char>(*c) : '?';
      left += name + " (pid " + std::to_string(entry.th32ProcessID) + ")\n";
    }
  }
  CloseHandle(snapshot);
  return left;
#else
  // The launcher keeps orphans, so a start's keeper is its child until it has ended and been
  // reaped, which may take a moment after the start failed.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    int status = 0;
    const pid_t reaped = ::waitpid(-1, &status, WNOHANG);
    if (reaped < 0 && errno == ECHILD) return "";
    if (std::chrono::steady_clock::now() >= until) {
      return "a child of pid " + std::to_string(::getpid()) + " still lives or waits to be reaped\n";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
#endif
}

inline bool no_children_left() { return children_left().empty(); }

}  // namespace qlm::test
