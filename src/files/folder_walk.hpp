#pragma once
// Folders reached without following links. A game file is found by opening the game folder and
// then each folder on its relative path without following a link, relative to the folder before
// it (platform/file_at.hpp), so a folder swapped for a link after a check cannot redirect a later
// write: every file operation then works on the open folder, never on the path text again.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_at.hpp"
#include "platform/folder_path.hpp"

namespace qlm::files {

enum class LinkCheck;

// One open folder; closed when the last holder lets go.
class FolderFd {
 public:
  FolderFd(platform::NativeFile fd, std::filesystem::path path) noexcept : fd_(fd), path_(std::move(path)) {}
  ~FolderFd();
  FolderFd(const FolderFd&) = delete;
  FolderFd& operator=(const FolderFd&) = delete;

  platform::NativeFile fd() const noexcept { return fd_; }
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  platform::NativeFile fd_;
  std::filesystem::path path_;
};

using SharedFolder = std::shared_ptr<const FolderFd>;

// A name inside an open folder, with the full path it was reached by (for messages and the
// staging registry).
struct FileSpot {
  SharedFolder folder;
  std::string name;
  std::filesystem::path path;

  // The sibling whose name is this one's followed by the suffix (".qlmpart" and so on).
  FileSpot sibling(std::string_view suffix) const;
  // The name inside its folder, a link not followed.
  [[nodiscard]] std::expected<platform::EntryInfo, std::error_code> stat_no_follow() const;
};

// Opens a folder by its path, refusing a link as its last component (its ancestors are taken as
// they are: the player chose them).
[[nodiscard]] std::expected<SharedFolder, std::error_code> open_folder_no_follow(
    const platform::NormalFolder& path);

// The spot of a full path: its parent opened with open_folder_no_follow.
[[nodiscard]] std::expected<FileSpot, std::error_code> spot_of_path(const std::filesystem::path& path);

struct WalkFailure {
  // Link: a folder on the way is a link; Unreadable: one could not be looked at or opened.
  // Clear with an error: a folder could not be created (a local file failure).
  LinkCheck reason;
  std::error_code error;
};

// Walks from the game folder along a checked relative path ("/" separators, no empty, "." or
// ".." segments) to the folder that holds its last segment, refusing a link at every step. With
// `create`, missing folders (the game folder included) are created on the way.
[[nodiscard]] std::expected<FileSpot, WalkFailure> walk_to_game_file(
    const platform::NormalFolder& game_folder, std::string_view relative, bool create);

// Whether two open folders are the same folder (their file identities).
bool same_folder(platform::NativeFile a, platform::NativeFile b) noexcept;

}  // namespace qlm::files
