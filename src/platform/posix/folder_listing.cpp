#include <dirent.h>

#include <cerrno>

#include "platform/folder_listing.hpp"

namespace qlm::platform {

std::optional<FolderListing> list_folder_entries(const std::filesystem::path& folder) {
  // A listing that keeps failing ends here rather than asking for ever.
  constexpr int kUnreadableInARow = 64;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  FolderListing entries;
  for (int failed = 0; failed < kUnreadableInARow;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno == 0) break;               // the end of the listing
      entries.emplace_back(std::nullopt);  // this entry could not be read; the next may
      ++failed;
      continue;
    }
    failed = 0;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") entries.emplace_back(std::string(name));
  }
  ::closedir(dir);
  return entries;
}

}  // namespace qlm::platform
