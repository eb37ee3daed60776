// The real launcher.exe in a folder where libraries of the names WINHTTP, CRYPT32, bcrypt and
// version were planted: it starts, serves its main window, and loads those libraries from the
// system folder only. Windows searches a program's own folder first for a system library that is
// not a KnownDLL, and so for the libraries the system's own import (under Wine setupapi and
// user32 import version.dll, which loaded with the launcher before its main could limit the
// search); Wine prefers its own libraries unless told to take a native one, so the case tells it
// so for these four, which is how Windows treats them.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <string>
#include <thread>
#include <vector>

#include "framework/json.hpp"
#include "support/temp_folder.hpp"
#include "support/build_path.hpp"

namespace qlm {
namespace {

using namespace std::chrono_literals;

const std::vector<std::wstring> kPlanted = {L"WINHTTP.dll", L"CRYPT32.dll", L"bcrypt.dll", L"version.dll"};

std::wstring lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return text;
}

std::wstring system_folder() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return lower(std::wstring(folder, length));
}

// The environment block of this process with the given variables added or replaced.
std::wstring environment_with(const std::vector<std::pair<std::wstring, std::wstring>>& extra) {
  std::wstring block;
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* entry = own; *entry != L'\0'; entry += wcslen(entry) + 1) {
    std::wstring line(entry);
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const auto& pair) {
      return lower(line).starts_with(lower(pair.first) + L"=");
    });
    if (!replaced) block += line + L'\0';
  }
  FreeEnvironmentStringsW(own);
  for (const auto& [name, value] : extra) block += name + L"=" + value + L'\0';
  block += L'\0';
  return block;
}

// Every module of the process as a full path, lower case.
std::vector<std::wstring> modules_of(DWORD pid) {
  std::vector<std::wstring> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry)) {
    found.push_back(lower(entry.szExePath));
  }
  CloseHandle(snapshot);
  return found;
}

TEST(SystemLibraries, LibrariesPlantedBesideTheLauncherAreNeverLoaded) {
  test::TempFolder dir;
  const auto app = dir.path() / "Downloads";
  std::filesystem::create_directories(app);
  const auto exe = app / "launcher.exe";
  std::filesystem::copy_file(test::build_path(QLM_LAUNCHER_PATH), exe);
  for (const auto& name : kPlanted)
    std::filesystem::copy_file(test::build_path(QLM_PLANTED_LIBRARY_PATH), app / name);
  const auto ready_file = dir.path() / "ready.json";

  auto environment = environment_with({
      {L"QLM_WEBVIEW", L"headless"},
      {L"QLM_HEADLESS_READY", ready_file.wstring()},
      {L"LOCALAPPDATA", (dir.path() / "local").wstring()},
      {L"APPDATA", (dir.path() / "roaming").wstring()},
      {L"WINEDLLOVERRIDES", L"winhttp,crypt32,bcrypt,version=n,b;mscoree,mshtml="},
  });
  std::wstring command_line = L"\"" + exe.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                             CREATE_UNICODE_ENVIRONMENT, environment.data(), app.c_str(), &startup, &process))
      << GetLastError();
  CloseHandle(process.hThread);
  struct End {
    HANDLE process;
    ~End() {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, 10'000);
      CloseHandle(process);
    }
  } end{process.hProcess};

  // It runs: the main window is served.
  bool served = false;
  for (auto until = std::chrono::steady_clock::now() + 90s; std::chrono::steady_clock::now() < until;) {
    auto ready = fw::Json::parse(test::read_file(ready_file), nullptr, false);
    if (ready.is_object() && ready.contains("windows") && ready["windows"].contains("main")) {
      served = true;
      break;
    }
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    std::this_thread::sleep_for(50ms);
  }
  DWORD exit_code = STILL_ACTIVE;
  GetExitCodeProcess(process.hProcess, &exit_code);
  ASSERT_TRUE(served) << "the launcher served no main window within 90 s (exit code " << exit_code << ")";

  // What it loaded of those names is the system folder's own, and no planted copy ever ran.
  const auto system = system_folder();
  for (const auto& module : modules_of(process.dwProcessId)) {
    for (const auto& name : kPlanted) {
      if (module.ends_with(L"\\" + lower(name))) {
        EXPECT_TRUE(module.starts_with(system + L"\\")) << std::filesystem::path(module).string();
      }
    }
  }
  for (const auto& name : kPlanted) {
    EXPECT_FALSE(std::filesystem::exists(app / (name + L".loaded"))) << std::filesystem::path(name).string();
  }
}

}  // namespace
}  // namespace qlm
