#pragma once
// Which file stands at a name and when it last changed: a rewrite, even with the same bytes, puts
// a new file there (a rename over it) or changes its times. Linux: the inode and the modification
// and change times; Windows: the file index and the last write and change times. And a folder's
// or file's modification time set, which the standard library on Windows does only for files.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <tuple>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace qlm::test {

using FileIdentity = std::tuple<std::uint64_t, std::int64_t, std::int64_t>;

// All zero when the file cannot be read.
inline FileIdentity file_identity(const std::filesystem::path& path) {
#ifdef _WIN32
  HANDLE file =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {0, 0, 0};
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  const bool ok = GetFileInformationByHandle(file, &info) &&
                  GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
  CloseHandle(file);
  if (!ok) return {0, 0, 0};
  return {(std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, basic.LastWriteTime.QuadPart,
          basic.ChangeTime.QuadPart};
#else
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {0, 0, 0};
  return {static_cast<std::uint64_t>(st.st_ino), st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
          st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec};
#endif
}

inline void set_modified_time(const std::filesystem::path& path, std::filesystem::file_time_type when) {
#ifdef _WIN32
  // FILETIME counts 100 ns ticks since 1601, 11,644,473,600 s before the Unix epoch.
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  const auto ticks =
      std::chrono::duration_cast<Ticks>(std::chrono::file_clock::to_sys(when).time_since_epoch()).count() +
      116'444'736'000'000'000LL;
  FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFF),
                static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
  HANDLE entry =
      CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (entry == INVALID_HANDLE_VALUE)
    throw std::filesystem::filesystem_error(
        "cannot open", path, std::error_code(static_cast<int>(GetLastError()), std::system_category()));
  const bool set = SetFileTime(entry, nullptr, nullptr, &time) != 0;
  CloseHandle(entry);
  if (!set) throw std::filesystem::filesystem_error("cannot set the time", path, std::error_code());
#else
  std::filesystem::last_write_time(path, when);
#endif
}

}  // namespace qlm::test
