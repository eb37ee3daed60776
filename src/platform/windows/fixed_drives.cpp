#include "platform/fixed_drives.hpp"

#include <windows.h>

namespace qlm::platform {

// The roots of the fixed drives, A to Z.
std::vector<std::filesystem::path> fixed_drive_roots() {
  std::vector<std::filesystem::path> roots;
  const DWORD drives = GetLogicalDrives();
  for (int bit = 0; bit < 26; ++bit) {
    if ((drives & (1u << bit)) == 0) continue;
    const wchar_t root[4] = {static_cast<wchar_t>(L'A' + bit), L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) == DRIVE_FIXED) roots.emplace_back(root);
  }
  return roots;
}

}  // namespace qlm::platform
