#pragma once
// Links the tests plant: symbolic links on Linux; on Windows the system's symbolic links (reparse
// points), which the standard library there cannot make, and junctions. False when the system
// refuses one.
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>
#endif

namespace qlm::test {

inline bool make_link(const std::filesystem::path& target, const std::filesystem::path& link, bool folder) {
#ifdef _WIN32
  DWORD flags = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  if (folder) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  // Wine answers success and makes nothing: the link must be there afterwards.
  return CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != 0 &&
         GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  std::error_code ec;
  if (folder) {
    std::filesystem::create_directory_symlink(target, link, ec);
  } else {
    std::filesystem::create_symlink(target, link, ec);
  }
  return !ec;
#endif
}

#ifdef _WIN32
// A junction (a mount point) at `link`, a new empty folder, to the folder `target`; false with
// the system's error in `error` when the system makes none.
inline bool make_junction(const std::filesystem::path& target, const std::filesystem::path& link,
                          DWORD& error) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) {
    error = GetLastError();
    return false;
  }
  HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    RemoveDirectoryW(link.c_str());
    return false;
  }
  // The mount point's reparse data: its tag and length, then the NT path it substitutes and the
  // path it prints, each ending in a null, one after the other.
  const std::wstring absolute = std::filesystem::absolute(target).native();
  const std::wstring substitute = L"\\??\\" + absolute;
  const auto sub_bytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
  const auto print_bytes = static_cast<USHORT>(absolute.size() * sizeof(wchar_t));
  const USHORT path_bytes = sub_bytes + sizeof(wchar_t) + print_bytes + sizeof(wchar_t);
  const USHORT data_bytes = 8 + path_bytes;
  std::vector<unsigned char> data(8 + data_bytes, 0);
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  const USHORT offsets[4] = {0, sub_bytes, static_cast<USHORT>(sub_bytes + sizeof(wchar_t)), print_bytes};
  std::memcpy(data.data(), &tag, 4);
  std::memcpy(data.data() + 4, &data_bytes, 2);
  std::memcpy(data.data() + 8, offsets, sizeof offsets);
  std::memcpy(data.data() + 16, substitute.c_str(), sub_bytes);
  std::memcpy(data.data() + 16 + offsets[2], absolute.c_str(), print_bytes);
  DWORD returned = 0;
  const BOOL made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data.data(),
                                    static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr);
  error = made ? 0 : GetLastError();
  CloseHandle(folder);
  if (!made) RemoveDirectoryW(link.c_str());
  return made;
}
#endif

}  // namespace qlm::test
