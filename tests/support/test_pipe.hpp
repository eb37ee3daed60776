#pragma once
// A pipe between threads of a test, as the system's own open files (platform::NativeFile), so
// code that reads a started program's output can be fed on either system.
#ifdef _WIN32
// winsock2.h first: httplib, which many tests include after this, needs it before windows.h.
#include <winsock2.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <string>

#include "platform/unique_fd.hpp"

namespace qlm::test {

struct TestPipe {
  platform::UniqueFd read, write;
};

// Both ends, not inherited by started programs; false when the system made none.
inline bool make_test_pipe(TestPipe& pipe) {
#ifdef _WIN32
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, nullptr, 0)) return false;
  pipe.read = platform::UniqueFd(reinterpret_cast<platform::NativeFile>(r));
  pipe.write = platform::UniqueFd(reinterpret_cast<platform::NativeFile>(w));
#else
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.read = platform::UniqueFd(fds[0]);
  pipe.write = platform::UniqueFd(fds[1]);
#endif
  return true;
}

// Writes all of `bytes` (blocking while the reader lags); false when the reader is gone.
inline bool write_all(platform::NativeFile file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
#ifdef _WIN32
    DWORD n = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(file), bytes.data() + done,
                   static_cast<DWORD>(bytes.size() - done), &n, nullptr) ||
        n == 0)
      return false;
#else
    const auto n = ::write(static_cast<int>(file), bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
#endif
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace qlm::test
