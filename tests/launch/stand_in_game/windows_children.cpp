// The stand-in game's children on Windows: the stand-in started again with an argument that
// names what it is to be, before it reads any script.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "children.hpp"
#include "json_text.hpp"

namespace stand_in {

namespace {

constexpr const char* kSleeper = "--stand-in-sleeper";
constexpr const char* kMiddle = "--stand-in-middle";

std::string utf8(const wchar_t* text, int length = -1) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  if (length < 0) out.pop_back();
  return out;
}

std::wstring self_wide() {
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(n);
  return path;
}

// Starts this program again as `role`; no handle of this process is inherited.
HANDLE start_self(const char* role, DWORD flags, DWORD* pid) {
  const std::wstring self = self_wide();
  std::wstring line = L"\"" + self + L"\" " + std::wstring(role, role + std::char_traits<char>::length(role));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION created{};
  if (!CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                      &created))
    return nullptr;
  CloseHandle(created.hThread);
  *pid = created.dwProcessId;
  return created.hProcess;
}

bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Wine's loader adds its own variables to every program it starts, whatever environment the
// starter gave: they are not what the launcher passed.
bool added_by_wine(const std::string& entry) {
  return entry.starts_with("WINE") || entry.starts_with("SystemDrive=") || entry.starts_with("SystemRoot=");
}

}  // namespace

std::vector<std::string> environment() {
  static const bool wine = under_wine();
  std::vector<std::string> env;
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return env;
  for (const wchar_t* at = block; *at; at += std::wcslen(at) + 1) {
    // The system's own hidden entries of the drives' folders ("=C:=C:\...") are no variables.
    if (*at == L'=') continue;
    std::string entry = utf8(at);
    if (!(wine && added_by_wine(entry))) env.push_back(std::move(entry));
  }
  FreeEnvironmentStringsW(block);
  return env;
}

std::string self_path() { return utf8(self_wide().c_str()); }

long long own_pid() { return GetCurrentProcessId(); }

void binary_output() { _setmode(_fileno(stdout), _O_BINARY); }

// The command line as it was given, before the runtime split it: how its words were quoted.
std::string system_facts() { return ",\"command_line\":" + json_string(utf8(GetCommandLineW())); }

long long spawn_sleeper(bool own_session) {
  DWORD pid = 0;
  HANDLE process = nullptr;
  if (own_session) {
    // Asks to leave the job; a job that allows no breakaway refuses, and then it leaves only its
    // console group.
    process =
        start_self(kSleeper, CREATE_BREAKAWAY_FROM_JOB | CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS, &pid);
    if (!process) process = start_self(kSleeper, CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS, &pid);
  } else {
    process = start_self(kSleeper, 0, &pid);
  }
  if (!process) return 0;
  CloseHandle(process);
  return pid;
}

long long spawn_orphan() {
  DWORD middle_pid = 0;
  HANDLE middle = start_self(kMiddle, 0, &middle_pid);
  if (!middle) return 0;
  DWORD grandchild = 0;
  if (WaitForSingleObject(middle, 30000) != WAIT_OBJECT_0 || !GetExitCodeProcess(middle, &grandchild))
    grandchild = 0;
  CloseHandle(middle);
  return grandchild;
}

bool run_as_own_child(const std::vector<std::string>& args) {
  if (args.size() != 1) return false;
  if (args[0] == kSleeper) {
    for (;;) Sleep(INFINITE);
  }
  if (args[0] == kMiddle) {
    // The middle's exit code carries the grandchild's id.
    ExitProcess(static_cast<UINT>(spawn_sleeper(false)));
  }
  return false;
}

}  // namespace stand_in
