#include "platform/install_hold.hpp"

#include <windows.h>

#include "platform/windows/wide_text.hpp"

namespace qlm::platform {

// The named mutex answers first: its existence means another launcher of this install runs.
// The lock file, opened without sharing, backs it where the session's namespace is not shared
// (a second session of the same user). Both handles stay open for the life of the process.
HoldOutcome take_install_hold(std::string_view mutex_name, const std::filesystem::path& lock_file) {
  const std::wstring name = windows::to_wide(mutex_name);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr)
    return GetLastError() == ERROR_ACCESS_DENIED ? HoldOutcome::held : HoldOutcome::not_held;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return HoldOutcome::held;
  }
  HANDLE file = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    CloseHandle(mutex);
    // A folder in the file's place answers "access denied" too, and is no holder.
    const DWORD attributes = GetFileAttributesW(lock_file.c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return !folder && (code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED)
               ? HoldOutcome::held
               : HoldOutcome::not_held;
  }
  return HoldOutcome::acquired;
}

}  // namespace qlm::platform
