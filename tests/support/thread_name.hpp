#pragma once
// The calling thread's name as the system keeps it (platform::name_this_thread sets it), and the
// names of all this process's threads.
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <pthread.h>

#include <filesystem>
#include <fstream>
#endif

namespace qlm::test {

#ifdef _WIN32
using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

inline std::string thread_description(HANDLE thread) {
  auto get = reinterpret_cast<GetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  PWSTR text = nullptr;
  if (get == nullptr || FAILED(get(thread, &text)) || text == nullptr) return {};
  std::string out;
  for (const wchar_t* c = text; *c; ++c) out.push_back(static_cast<char>(*c));  // the names are ASCII
  LocalFree(text);
  return out;
}
#endif

inline std::string this_thread_name() {
#ifdef _WIN32
  return thread_description(GetCurrentThread());
#else
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
#endif
}

// Each thread's name cut to the 15 bytes Linux keeps, so one expectation serves both systems.
inline std::vector<std::string> process_thread_names() {
  std::vector<std::string> names;
#ifdef _WIN32
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return names;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    names.push_back(thread_description(thread).substr(0, 15));
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
#else
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "comm");
    std::string name;
    if (std::getline(in, name)) names.push_back(name);
  }
#endif
  return names;
}

}  // namespace qlm::test
