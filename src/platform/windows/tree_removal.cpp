#include "platform/tree_removal.hpp"

#include <windows.h>

#include <string>
#include <vector>

namespace qlm::platform {
namespace {

struct Entry {
  std::wstring name;
  DWORD attributes = 0;
};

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

// The entries of the open folder, as its own handle lists them.
std::vector<Entry> list_folder(HANDLE folder) {
  std::vector<Entry> out;
  alignas(8) unsigned char buffer[64 * 1024];
  FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(folder, kind, buffer, sizeof buffer)) {
    kind = FileFullDirectoryInfo;
    for (auto* info = reinterpret_cast<FILE_FULL_DIR_INFO*>(buffer);;
         info = reinterpret_cast<FILE_FULL_DIR_INFO*>(reinterpret_cast<unsigned char*>(info) + info->NextEntryOffset)) {
      std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") out.push_back({std::move(name), info->FileAttributes});
      if (info->NextEntryOffset == 0) break;
    }
  }
  return out;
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
  for (const auto& entry : list_folder(folder)) {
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
