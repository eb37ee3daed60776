#include "platform/tree_removal.hpp"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/windows/handle_paths.hpp"

namespace qlm::platform {
namespace {

// A folder opened as itself (a reparse point is opened, never followed); none unless it is a
// real folder.
HANDLE open_real_folder(const std::filesystem::path& path) {
  HANDLE folder = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return nullptr;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(folder, FileAttributeTagInfo, &tag, sizeof tag) ||
      (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(folder);
    return nullptr;
  }
  return folder;
}

void remove_entry(const std::filesystem::path& path, DWORD attributes) {
  // A read-only file would refuse the removal.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    RemoveDirectoryW(path.c_str());  // a folder link goes as a link
  } else {
    DeleteFileW(path.c_str());
  }
}

void remove_contents(const std::filesystem::path& path, HANDLE folder) {
  // A listing cut short leaves its folder in place, which the removal then reports.
  for (const auto& entry : windows::folder_entries(folder).value_or(std::vector<windows::FolderEntry>{})) {
    const std::filesystem::path child = path / entry.name;
    const bool real_folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                             (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    if (real_folder) {
      if (HANDLE inner = open_real_folder(child)) {
        remove_contents(child, inner);
        CloseHandle(inner);
      }
    }
    remove_entry(child, entry.attributes);
  }
}

}  // namespace

void remove_tree_once(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    if (HANDLE folder = open_real_folder(path)) {
      remove_contents(path, folder);
      CloseHandle(folder);
    }
  }
  remove_entry(path, attributes);
}

}  // namespace qlm::platform
