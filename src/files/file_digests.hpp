#pragma once
// What a game file holds now, as the apply and its recovery judge it.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace qlm::files {

struct FileProbe {
  std::optional<std::string> sha256;  // lower-case hex; none when absent, not a plain file or unreadable
  bool trusted = false;               // a regular file with one link, owned and writable by us alone
};

// The digest of the file at the path, looked at without following links.
std::optional<std::string> file_sha256(const std::filesystem::path& path);

// The digest and the trust of the file, from one read of it.
FileProbe probe_file(const std::filesystem::path& path);

// Whether anything is at the path (links followed, as a move would see it).
bool entry_exists(const std::filesystem::path& path);

// Whether a file (anything but a folder) is at the path, links not followed.
bool file_present(const std::filesystem::path& path);

// Both names lead to one entry (device and inode, links not followed): two spellings of one file
// on a file system that ignores letter case, or two links of it.
bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b);

// Removes the file (never a folder) inside its folder; a missing file counts as removed.
[[nodiscard]] std::expected<void, std::error_code> remove_game_file(const std::filesystem::path& path);

}  // namespace qlm::files
