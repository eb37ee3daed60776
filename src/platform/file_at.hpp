#pragma once
// Files and folders reached through open folders, never through a link: a folder is opened
// without following a link at its name, and every later operation names an entry relative to
// that open folder, so a folder swapped for a link after a check cannot redirect it. Names are
// single entries (no separator, not "." or ".."; on Windows no ":" either, which would name a
// stream). Errors are std::errc values where the shared code tells them apart: missing
// (no_such_file_or_directory), a link (too_many_symbolic_link_levels), exists (file_exists), a
// folder (is_a_directory), not a folder (not_a_directory); else the system's own.
// On Windows, files opened here share reading only: while the handle is open nobody else may
// write, rename or delete the file; folders share reading and writing, so while one is open its
// entries can change but nobody can rename or delete the folder itself.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/unique_fd.hpp"

namespace qlm::platform {

enum class EntryKind : std::uint8_t { file, folder, link, other };

// The identity of a file on its volume (Linux: device and inode; Windows: volume serial and
// file index), equal for two names of one file.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

struct EntryInfo {
  EntryKind kind = EntryKind::other;
  std::uint64_t size = 0;
  std::uint64_t links = 1;  // hard links
  FileId id;
  std::int64_t modified_ns = 0;  // last write, in nanoseconds since 1970
  std::int64_t changed_ns = 0;   // last change of content or metadata (Linux ctime, Windows ChangeTime)
};

// The entry itself, a link not followed.
[[nodiscard]] std::expected<EntryInfo, std::error_code> entry_info(const std::filesystem::path& path);
[[nodiscard]] std::expected<EntryInfo, std::error_code> entry_info_at(NativeFile folder,
                                                                      std::string_view name);
// What an open file or folder is.
[[nodiscard]] std::expected<EntryInfo, std::error_code> entry_info(NativeFile file);

// A folder by its path, refusing a link as its last component (its ancestors are taken as they
// are); an empty path is the working folder.
[[nodiscard]] std::expected<UniqueFd, std::error_code> open_folder(const std::filesystem::path& path);
[[nodiscard]] std::expected<UniqueFd, std::error_code> open_folder_at(NativeFile folder,
                                                                      std::string_view name);
// A new folder (file_exists when anything is at the name).
[[nodiscard]] std::expected<void, std::error_code> make_folder_at(NativeFile folder, std::string_view name);

enum class FileOpen : std::uint8_t {
  read,        // an existing file, for reading
  read_write,  // an existing file, for reading and writing
  create_new,  // a new file for reading and writing; file_exists when anything is at the name
};
// A file (never a folder: is_a_directory) at the name; a pipe planted there never makes it wait.
[[nodiscard]] std::expected<UniqueFd, std::error_code> open_file_at(NativeFile folder, std::string_view name,
                                                                    FileOpen how);

// Renames an entry over another, replacing a file there.
[[nodiscard]] std::expected<void, std::error_code> rename_at(NativeFile from_folder, std::string_view from,
                                                             NativeFile to_folder, std::string_view to);
// The answer when a name holds another file than the one open: ESTALE on Linux, the system's
// "the opened file is no longer valid" (ERROR_FILE_INVALID) on Windows.
std::error_code stale_file_error();
// Exchanges two entries in one step (Linux renameat2 with RENAME_EXCHANGE); not_supported where
// the file system or the system cannot (Windows), so the caller takes the two-rename way.
[[nodiscard]] std::expected<void, std::error_code> exchange_at(NativeFile folder, std::string_view a,
                                                               std::string_view b);
// Renames the open file itself, which must still be at `from` in `from_folder`, to `to` in
// `to_folder` (replacing a file there). Fails with stale_file_error() when the name holds another
// file than the open one (on Linux, when afterwards the target name does).
[[nodiscard]] std::expected<void, std::error_code> rename_open_file(NativeFile file, NativeFile from_folder,
                                                                    std::string_view from,
                                                                    NativeFile to_folder,
                                                                    std::string_view to);
// Removes a file or a link (never a folder: is_a_directory); a missing name counts as removed.
[[nodiscard]] std::expected<void, std::error_code> remove_file_at(NativeFile folder, std::string_view name);
// Removes an empty folder (never a file).
[[nodiscard]] std::expected<void, std::error_code> remove_folder_at(NativeFile folder, std::string_view name);

// The names in an open folder ("." and ".." left out), with the kind of each (a link is a link).
struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::other;
};
[[nodiscard]] std::expected<std::vector<FolderEntry>, std::error_code> list_folder(NativeFile folder);

// Flushes the file's content and size to the disk.
[[nodiscard]] std::expected<void, std::error_code> sync_file(NativeFile file);
// Makes renames and removals in the folder durable (Linux: fsync of the folder; Windows keeps
// the names in the volume's journal and has nothing to add).
void sync_folder(NativeFile folder) noexcept;

// Reads and writes at the file's position, and at an offset (which leaves the position alone).
[[nodiscard]] std::expected<std::size_t, std::error_code> read_some(NativeFile file,
                                                                    std::span<std::uint8_t> buffer);
[[nodiscard]] std::expected<std::size_t, std::error_code> read_at(NativeFile file,
                                                                  std::span<std::uint8_t> buffer,
                                                                  std::uint64_t offset);
[[nodiscard]] std::expected<void, std::error_code> write_all(NativeFile file,
                                                             std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<void, std::error_code> write_all_at(NativeFile file,
                                                                std::span<const std::uint8_t> bytes,
                                                                std::uint64_t offset);
[[nodiscard]] std::expected<void, std::error_code> set_file_size(NativeFile file, std::uint64_t size);
[[nodiscard]] std::expected<void, std::error_code> seek_to(NativeFile file, std::uint64_t offset);
// Starts writing the given range of the file to the disk without waiting for it (Linux
// sync_file_range; Windows writes back on its own), so a later flush has less to wait for.
void start_write_back(NativeFile file, std::uint64_t offset, std::uint64_t length) noexcept;
// What a file's replacement takes over of it: Linux its permission bits; Windows its
// attributes. Read-only: Linux the owner's write bit off for the user's own file, and for anybody
// else's no write bit at all or the system's answer that this user may not write it; Windows the
// read-only attribute, or the file's access check refusing this user writing.
struct FilePermissions {
  std::uint32_t mode = 0644;  // Linux permission bits, or Windows file attributes
  bool read_only = false;
};
// Of the plain file at the path (a link not followed); none when there is none.
std::optional<FilePermissions> file_permissions(const std::filesystem::path& path);
// A new file (nothing may be at the name, a link included) for writing, with those permissions
// (the default ones without).
[[nodiscard]] std::expected<UniqueFd, std::error_code> create_file_with(
    const std::filesystem::path& path, const std::optional<FilePermissions>& like);
// Lets the file run as a program (Linux: mode 0755; Windows runs a file by its name's extension
// and has nothing to change).
bool make_runnable(NativeFile file) noexcept;
// A hint that the file is read from start to end.
void read_sequentially(NativeFile file) noexcept;

}  // namespace qlm::platform
