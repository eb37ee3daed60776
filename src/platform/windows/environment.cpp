#include "platform/environment.hpp"

#include <windows.h>

#include "platform/windows/wide_text.hpp"

namespace qlm::platform {

// Read through the wide environment, so values outside the ANSI code page arrive whole.
std::optional<std::string> env_var(std::string_view name) {
  const std::wstring key = windows::to_wide(name);
  std::wstring value(256, L'\0');
  while (true) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(key.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return std::nullopt;  // unset, or set to the empty text
    if (n < value.size()) {
      value.resize(n);
      return windows::to_utf8(value);
    }
    value.resize(n);
  }
}

std::vector<std::string> environment_entries() {
  std::vector<std::string> out;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return out;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wstring_view(entry).size() + 1) {
    // Entries of the drives' current folders ("=C:=C:\\…") are the shell's, not variables.
    if (*entry != L'=') out.push_back(windows::to_utf8(entry));
  }
  FreeEnvironmentStringsW(block);
  return out;
}

}  // namespace qlm::platform
