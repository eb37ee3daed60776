#pragma once
// The one form of a folder's path that every check, walk and record uses. "/a/b/" names the same
// folder as "/a/b", but the calls that must not follow a link (lstat, O_NOFOLLOW, O_PATH) read a
// trailing separator as "what the last component leads to" and so follow a link there. A folder
// is therefore put in this form where it enters the launcher (a pick, a record read, a setting),
// and the no-follow calls take their paths through it once more.
#include <filesystem>

namespace qlm::platform {

// Repeated and trailing separators and "." components dropped; ".." components kept (the path
// rules refuse them) and the leading separators kept as they are (a "//" root stays what it is).
// Nothing is looked up on disk. An empty path stays empty; one with nothing left is "." or its root.
std::filesystem::path normal_folder_path(const std::filesystem::path& path);

}  // namespace qlm::platform
