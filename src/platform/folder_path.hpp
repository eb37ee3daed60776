#pragma once
// The one form of a folder's path that every check, walk and record uses. "/a/b/" names the same
// folder as "/a/b", but the calls that must not follow a link (lstat, O_NOFOLLOW, O_PATH) read a
// trailing separator as "what the last component leads to" and so follow a link there. A folder
// is therefore put in this form where it enters the launcher (a pick, a record read, a setting),
// once: a `NormalFolder` holds it, and the no-follow doors take one as it stands.
#include <filesystem>
#include <string_view>

namespace qlm::platform {

// Repeated and trailing separators and "." components dropped; ".." components kept (the path
// rules refuse them) and the leading separators kept as they are (a "//" root stays what it is).
// Nothing is looked up on disk. An empty path stays empty; one with nothing left is "." or its root.
std::filesystem::path normal_folder_path(const std::filesystem::path& path);

// A folder path in that form. Made from a path, it normalises it (the one time, where the path
// comes in); passed on, it is never normalised again.
class NormalFolder {
 public:
  NormalFolder() = default;
  // Implicit on purpose: a door that takes a NormalFolder still takes a path from a caller that
  // has only that, and normalises it there.
  NormalFolder(const std::filesystem::path& path);  // NOLINT

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }  // NOLINT
  bool empty() const { return path_.empty(); }

  // The folder one component down: `name` is one component (no separator, not "." or ".."), so
  // the form holds without a new pass (any other name takes the full pass).
  NormalFolder child(const std::filesystem::path& name) const;
  // The folder above (itself at its root), which is in the form too.
  NormalFolder parent() const;

  friend bool operator==(const NormalFolder&, const NormalFolder&) = default;

 private:
  struct AlreadyNormal {};
  NormalFolder(std::filesystem::path path, AlreadyNormal) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace qlm::platform
