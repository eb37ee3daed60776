#pragma once
// The names in a folder as the system lists them, without "." and "..": an entry the system
// could not read stands as none, so a caller can tell an unreadable entry from an absent one. None
// when the folder cannot be opened. The listing ends after 64 unreadable entries in a row.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qlm::platform {

using FolderListing = std::vector<std::optional<std::string>>;
std::optional<FolderListing> list_folder_entries(const std::filesystem::path& folder);

}  // namespace qlm::platform
