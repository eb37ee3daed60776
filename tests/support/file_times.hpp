#pragma once
// Sets a file's or folder's last write time. The standard library does it on Linux; on Windows
// its form cannot open a folder for it, so the system's own call is used there.
#ifdef _WIN32
// winsock2.h first: httplib, which many tests include after this, needs it before windows.h.
#include <winsock2.h>
#include <windows.h>
#endif

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace qlm::test {

inline void set_write_time(const std::filesystem::path& path, std::filesystem::file_time_type when) {
#ifdef _WIN32
  using namespace std::chrono;
  const auto since_1970 = duration_cast<duration<long long, std::ratio<1, 10'000'000>>>(
      file_clock::to_sys(when).time_since_epoch());
  const long long ticks = since_1970.count() + 116'444'736'000'000'000LL;  // from 1601, in 100 ns
  FILETIME time{static_cast<DWORD>(ticks & 0xffffffff), static_cast<DWORD>(ticks >> 32)};
  HANDLE h =
      CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool ok = h != INVALID_HANDLE_VALUE && SetFileTime(h, nullptr, nullptr, &time);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!ok) throw std::runtime_error("cannot set the write time of " + path.string());
#else
  std::filesystem::last_write_time(path, when);
#endif
}

}  // namespace qlm::test
