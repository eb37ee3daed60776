/*
 * Asks an open handle for its path or its entries, so the answer concerns the object held rather
 * than whatever a name now leads to. plain_final_path_of builds on final_path_of and only respells
 * its prefix.
 */
#include "platform/windows/handle_paths.hpp"

namespace qlm::platform::windows {

std::optional<std::wstring> final_path_of(HANDLE file) {
  std::wstring buffer(1024, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (n == 0) return std::nullopt;
    // On success n leaves out the terminator. A path of 1500 characters first reports 1501, gets a
    // buffer of 1502 and then fits on the second attempt.
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.assign(n + 1, L'\0');  // too small: n is the size it needs
  }
  return std::nullopt;
}

std::optional<std::wstring> plain_final_path_of(HANDLE file) {
  auto path = final_path_of(file);
  if (!path) return path;
  // Erasing six characters after the two leading backslashes removes "?\UNC\" and leaves
  // "\\server\share".
  if (path->starts_with(L"\\\\?\\UNC\\")) {
    path->erase(2, 6);
  } else if (path->starts_with(L"\\\\?\\") && path->size() >= 7 && (*path)[5] == L':' &&
             (*path)[6] == L'\\') {
    path->erase(0, 4);
  }
  return path;
}

std::optional<std::vector<FolderEntry>> folder_entries(HANDLE folder) {
  std::vector<FolderEntry> out;
  alignas(8) unsigned char buffer[64 * 1024];
  // The first call restarts the listing, so a handle listed before still gives all its entries;
  // later calls carry on from there.
  FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(folder, kind, buffer, sizeof buffer)) {
    kind = FileFullDirectoryInfo;
    for (auto* info = reinterpret_cast<FILE_FULL_DIR_INFO*>(buffer);;
         info = reinterpret_cast<FILE_FULL_DIR_INFO*>(reinterpret_cast<unsigned char*>(info) +
                                                      info->NextEntryOffset)) {
      std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") out.push_back({std::move(name), info->FileAttributes});
      if (info->NextEntryOffset == 0) break;
    }
  }
  // The loop ends on any failed call, and only this code marks a full listing.
  if (GetLastError() != ERROR_NO_MORE_FILES) return std::nullopt;
  return out;
}

}  // namespace qlm::platform::windows
