#include "platform/process_facts.hpp"

#include <windows.h>

#include <string>

#include "platform/windows/current_user.hpp"

namespace qlm::platform {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

std::optional<std::filesystem::path> current_executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (buffer.size() <= 32'768) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);  // cut short: try a larger buffer
  }
  return std::nullopt;
}

bool process_elevated() { return windows::current_process_elevated().value_or(false); }

}  // namespace qlm::platform
