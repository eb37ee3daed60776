#pragma once
// Links the tests plant: symbolic links on Linux; on Windows the system's symbolic links (reparse
// points), which the standard library there cannot make. False when the system refuses one.
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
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

}  // namespace qlm::test
