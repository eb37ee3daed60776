#include <windows.h>

#include "platform/folder_listing.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::platform {

std::optional<FolderListing> list_folder_entries(const std::filesystem::path& folder) {
  // A listing that keeps failing ends here rather than asking for ever.
  constexpr int kUnreadableInARow = 64;
  WIN32_FIND_DATAW found{};
  HANDLE search =
      FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  FolderListing entries;
  for (int failed = 0; failed < kUnreadableInARow;) {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") entries.emplace_back(path_utf8(std::filesystem::path(name)));
    if (FindNextFileW(search, &found)) {
      failed = 0;
      continue;
    }
    if (GetLastError() == ERROR_NO_MORE_FILES) break;  // the end of the listing
    entries.emplace_back(std::nullopt);                // this entry could not be read; the next may
    ++failed;
  }
  FindClose(search);
  return entries;
}

}  // namespace qlm::platform
