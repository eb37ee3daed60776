#include "platform/runtime_folder.hpp"

#include <windows.h>

#include "platform/windows/current_user.hpp"
#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

// A real folder (no reparse point) that this user owns.
bool private_folder(const std::filesystem::path& path) {
  HANDLE folder = CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  const bool ok = GetFileInformationByHandleEx(folder, FileAttributeTagInfo, &tag, sizeof tag) &&
                  (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                  (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                  windows::owned_by_current_user(folder, SE_FILE_OBJECT);
  CloseHandle(folder);
  return ok;
}

}  // namespace

// The user's own temporary folder (below the profile, which only the user may enter) holds a
// folder of the launcher's: the install lock file lives there; the hand-over is a named pipe.
[[nodiscard]] std::expected<std::filesystem::path, std::string> runtime_folder() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH)
    return std::unexpected("no temporary folder: " + windows::error_text(GetLastError()));
  const std::filesystem::path p = std::filesystem::path(std::wstring(temp, n)) / L"qlm-runtime";
  if (!CreateDirectoryW(p.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return std::unexpected("cannot create " + windows::to_utf8(p.native()) + ": " +
                           windows::error_text(GetLastError()));
  }
  // Someone else's folder or a link is never used.
  if (!private_folder(p))
    return std::unexpected(windows::to_utf8(p.native()) + " is not a private folder of this user");
  return p;
}

}  // namespace qlm::platform
