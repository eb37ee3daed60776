#pragma once
// The calling thread's name as the system keeps it (platform::name_this_thread sets it).
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace qlm::test {

inline std::string this_thread_name() {
#ifdef _WIN32
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  auto get = reinterpret_cast<GetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  PWSTR text = nullptr;
  if (get == nullptr || FAILED(get(GetCurrentThread(), &text)) || text == nullptr) return {};
  std::string out;
  for (const wchar_t* c = text; *c; ++c) out.push_back(static_cast<char>(*c));  // the names are ASCII
  LocalFree(text);
  return out;
#else
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
#endif
}

}  // namespace qlm::test
