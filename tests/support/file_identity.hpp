#pragma once
// Which file stands at a name and when it last changed: a rewrite, even with the same bytes, puts
// a new file there (a rename over it) or changes its times. Linux: the inode and the modification
// and change times; Windows: the file index and the last write and change times.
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
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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

}  // namespace qlm::test
