#include "install/install_folders.hpp"

#include <windows.h>

#include "platform/free_space.hpp"

namespace qlm::install {

// The fixed drive with the most free space (the earlier letter among equals; C when none
// answers), and its Games folder.
std::filesystem::path default_install_folder() {
  const DWORD drives = GetLogicalDrives();
  wchar_t kept = 0;
  std::uint64_t kept_free = 0;
  for (int bit = 0; bit < 26; ++bit) {
    if ((drives & (1u << bit)) == 0) continue;
    const wchar_t root[4] = {static_cast<wchar_t>(L'A' + bit), L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) != DRIVE_FIXED) continue;
    const auto space = platform::free_disk_space(std::filesystem::path(root));
    if (!space.ok) continue;
    if (kept == 0 || space.bytes > kept_free) {
      kept = root[0];
      kept_free = space.bytes;
    }
  }
  const std::wstring letter(1, kept == 0 ? L'C' : kept);
  return std::filesystem::path(letter + L":\\Games\\") / std::wstring(kGameFolderName.begin(), kGameFolderName.end());
}

}  // namespace qlm::install
