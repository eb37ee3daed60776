#pragma once
// Whether this process holds a file open the way the launcher holds the files it checked: on
// Linux an open descriptor of it (as /proc/self/fd names them); on Windows a handle shared for
// reading only, so nobody may write, rename or delete it while it is held.
#ifdef _WIN32
// winsock2.h first: httplib, which many tests include after this, needs it before windows.h.
#include <winsock2.h>
#include <windows.h>
#endif

#include <filesystem>
#include <string>
#include <system_error>

#include "support/system_rules.hpp"

namespace qlm::test {

inline bool held_by_this_process(const std::filesystem::path& file) {
#ifdef _WIN32
  // Delete access alone: a running program's own file may be opened for it (only the delete
  // itself is refused), a held one may not.
  HANDLE h = CreateFileW(file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
#else
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec) == file && !ec) return true;
  }
  return false;
#endif
}

}  // namespace qlm::test
