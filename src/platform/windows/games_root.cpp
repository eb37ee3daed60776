#include "platform/games_root.hpp"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/free_space.hpp"

namespace qlm::platform {
namespace {

// A fixed drive as the choice sees it: its letter, the system's name of its volume (where the
// system names it), its size and its free space.
struct Drive {
  wchar_t letter = 0;
  std::optional<std::wstring> volume;
  ULONGLONG total = 0;
  std::uint64_t free = 0;
};

std::optional<std::wstring> volume_name(const wchar_t* root) {
  wchar_t name[MAX_PATH] = {};
  if (!GetVolumeNameForVolumeMountPointW(root, name, MAX_PATH)) return std::nullopt;
  return std::wstring(name);
}

// Whether two letters reach one volume: volumes the system names are compared by their names; a
// drive mapped onto a folder of another (subst, Wine's Z: over the whole file system that holds
// C:) has no name of its own, and counts as that volume when their sizes are the same (their free
// space is one figure, which moves between two readings while other programs write).
bool same_volume(const Drive& a, const Drive& b) {
  if (a.volume && b.volume) return *a.volume == *b.volume;
  return a.total == b.total;
}

}  // namespace

// The fixed drive with the most free space (the earlier letter among equals, and of letters on
// one volume, whose free space is one figure that only moves between two readings; C when none
// answers).
std::filesystem::path default_games_root() {
  const DWORD drives = GetLogicalDrives();
  std::vector<Drive> seen;
  const Drive* kept = nullptr;
  seen.reserve(26);
  for (int bit = 0; bit < 26; ++bit) {
    if ((drives & (1u << bit)) == 0) continue;
    const wchar_t root[4] = {static_cast<wchar_t>(L'A' + bit), L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) != DRIVE_FIXED) continue;
    const auto space = free_disk_space(std::filesystem::path(root));
    ULARGE_INTEGER total{};
    if (!space.ok || !GetDiskFreeSpaceExW(root, nullptr, &total, nullptr)) continue;
    const Drive drive{root[0], volume_name(root), total.QuadPart, space.bytes};
    bool repeated = false;
    for (const auto& earlier : seen) repeated = repeated || same_volume(earlier, drive);
    if (repeated) continue;
    seen.push_back(drive);
    if (kept == nullptr || drive.free > kept->free) kept = &seen.back();
  }
  const std::wstring letter(1, kept == nullptr ? L'C' : kept->letter);
  return std::filesystem::path(letter + L":\\");
}

}  // namespace qlm::platform
