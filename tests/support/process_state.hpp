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

// Whether this process has no child left (on POSIX also none ended and not yet reaped): a failed
// start leaves nothing behind.
inline bool no_children_left() {
#ifdef _WIN32
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  bool none = true;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == GetCurrentProcessId() && process_alive(entry.th32ProcessID))
      none = false;
  }
  CloseHandle(snapshot);
  return none;
#else
  // The launcher keeps orphans, so a start's keeper is its child until it has ended and been
  // reaped, which may take a moment after the start failed.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    int status = 0;
    if (::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
#endif
}

}  // namespace qlm::test
