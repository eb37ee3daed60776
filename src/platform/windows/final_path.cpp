#include "platform/final_path.hpp"

#include <windows.h>

#include "platform/windows/handle_paths.hpp"

namespace qlm::platform {

std::optional<std::filesystem::path> final_file_path(const std::filesystem::path& file) {
  // Attributes only, shared every way: asking the name must not stand in anyone's way.
  HANDLE h =
      CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  auto path = windows::plain_final_path_of(h);
  CloseHandle(h);
  if (!path) return std::nullopt;
  return std::filesystem::path(std::move(*path));
}

}  // namespace qlm::platform
