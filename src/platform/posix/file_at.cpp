/*
 * Wraps the Linux file calls so that work can be done relative to an open folder, with errors
 * returned as std::error_code. Functions that take a folder and a name accept a single plain name
 * and do not follow a link there, so a call stays inside the folder the handle refers to. Opened
 * files and folders come back as UniqueFd owners, while NativeFile arguments are borrowed and
 * never closed here. Entry identity is device plus inode, which rename_open_file uses to check its
 * result.
 */
#include "platform/file_at.hpp"

#include <dirent.h>
#include <stdio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qlm::platform {
namespace {

// O_NOFOLLOW refuses a link as the last name, O_DIRECTORY refuses anything but a folder, and
// O_CLOEXEC keeps the descriptor out of programs started later.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// O_NONBLOCK keeps an open of a FIFO planted at a game path from hanging; regular files ignore it.
constexpr int kFileFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;

// Must run before any other call that may change errno.
std::error_code last_error() { return {errno, std::generic_category()}; }
// kNoFile stands for the current folder, so a name is then looked up relative to it.
int fd_of(NativeFile file) { return file == kNoFile ? AT_FDCWD : static_cast<int>(file); }

// Refuses "", ".", "..", "a/b" and names with a NUL. A slash or ".." could leave the folder, and a
// NUL would cut the name at c_str(), so that "a", NUL, "b" would act on "a".
bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::unexpected<std::error_code> bad_name() {
  return std::unexpected(std::make_error_code(std::errc::invalid_argument));
}

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::file;
  if (S_ISDIR(mode)) return EntryKind::folder;
  if (S_ISLNK(mode)) return EntryKind::link;
  return EntryKind::other;
}

// Times become one nanosecond count: 2 s and 5 ns give 2,000,000,005. The seconds are widened to
// 64 bits before the multiplication.
EntryInfo info_of(const struct stat& st) {
  EntryInfo out;
  out.kind = kind_of(st.st_mode);
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.links = static_cast<std::uint64_t>(st.st_nlink);
  out.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  out.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  out.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return out;
}

}  // namespace

// lstat describes a link itself, not its target, so the kind can be link.
[[nodiscard]] std::expected<EntryInfo, std::error_code> entry_info(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::unexpected(last_error());
  return info_of(st);
}

[[nodiscard]] std::expected<EntryInfo, std::error_code> entry_info_at(NativeFile folder,
                                                                      std::string_view name) {
  if (!plain_name(name)) return bad_name();
  struct stat st {};
  if (::fstatat(fd_of(folder), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return std::unexpected(last_error());
  return info_of(st);
}

// Asks about the open file, whatever its name refers to by now.
[[nodiscard]] std::expected<EntryInfo, std::error_code> entry_info(NativeFile file) {
  struct stat st {};
  if (::fstat(static_cast<int>(file), &st) != 0) return std::unexpected(last_error());
  return info_of(st);
}

[[nodiscard]] std::expected<UniqueFd, std::error_code> open_folder(const std::filesystem::path& path) {
  // An empty path, such as the parent of a bare file name, means the current folder.
  const int fd = ::open(path.empty() ? "." : path.c_str(), kFolderFlags);
  if (fd < 0) return std::unexpected(last_error());
  return UniqueFd(fd);
}

[[nodiscard]] std::expected<UniqueFd, std::error_code> open_folder_at(NativeFile folder,
                                                                      std::string_view name) {
  if (!plain_name(name)) return bad_name();
  const int fd = ::openat(fd_of(folder), std::string(name).c_str(), kFolderFlags);
  if (fd < 0) return std::unexpected(last_error());
  return UniqueFd(fd);
}

// An existing entry of that name is an error (EEXIST), even when it is a folder. The umask may
// narrow kFolderMode.
[[nodiscard]] std::expected<void, std::error_code> make_folder_at(NativeFile folder, std::string_view name) {
  if (!plain_name(name)) return bad_name();
  if (::mkdirat(fd_of(folder), std::string(name).c_str(), kFolderMode) != 0)
    return std::unexpected(last_error());
  return {};
}

// Only create_new makes a file, and O_EXCL makes it fail if the name exists, links included. The
// other two modes need an existing file and do not truncate it.
[[nodiscard]] std::expected<UniqueFd, std::error_code> open_file_at(NativeFile folder, std::string_view name,
                                                                    FileOpen how) {
  if (!plain_name(name)) return bad_name();
  int flags = kFileFlags;
  switch (how) {
    case FileOpen::read:
      flags |= O_RDONLY;
      break;
    case FileOpen::read_write:
      flags |= O_RDWR;
      break;
    case FileOpen::create_new:
      flags |= O_RDWR | O_CREAT | O_EXCL;
      break;
  }
  // kFileMode counts only when O_CREAT is set, and the umask may narrow it.
  UniqueFd fd(::openat(fd_of(folder), std::string(name).c_str(), flags, kFileMode));
  if (!fd) return std::unexpected(last_error());
  struct stat st {};
  if (::fstat(static_cast<int>(fd.get()), &st) != 0) return std::unexpected(last_error());
  // Linux lets a folder be opened for reading, so the type has to be checked after the open. The
  // UniqueFd closes the descriptor on this return.
  if (S_ISDIR(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  return fd;
}

// Replaces an existing file at the target name in one step. Both folders must be on the same file
// system, otherwise the kernel answers EXDEV.
[[nodiscard]] std::expected<void, std::error_code> rename_at(NativeFile from_folder, std::string_view from,
                                                             NativeFile to_folder, std::string_view to) {
  if (!plain_name(from) || !plain_name(to)) return bad_name();
  if (::renameat(fd_of(from_folder), std::string(from).c_str(), fd_of(to_folder), std::string(to).c_str()) !=
      0)
    return std::unexpected(last_error());
  return {};
}

// Swaps two existing names in one step, so neither is missing at any moment.
[[nodiscard]] std::expected<void, std::error_code> exchange_at(NativeFile folder, std::string_view a,
                                                               std::string_view b) {
  if (!plain_name(a) || !plain_name(b)) return bad_name();
  const int dir = fd_of(folder);
  if (::renameat2(dir, std::string(a).c_str(), dir, std::string(b).c_str(), RENAME_EXCHANGE) != 0) {
    const int e = errno;
    // Kernels and file systems without the exchange answer with different codes; they are folded
    // into not_supported so that a caller can test one value and choose another way.
    if (e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == ENOTSUP)
      return std::unexpected(std::make_error_code(std::errc::not_supported));
    return std::unexpected(std::error_code(e, std::generic_category()));
  }
  return {};
}

std::error_code stale_file_error() { return {ESTALE, std::generic_category()}; }

// The file handle is not used for the rename itself, only for the comparison afterwards. A stale
// error therefore comes after the names have already moved, and nothing is moved back.
[[nodiscard]] std::expected<void, std::error_code> rename_open_file(NativeFile file, NativeFile from_folder,
                                                                    std::string_view from,
                                                                    NativeFile to_folder,
                                                                    std::string_view to) {
  if (auto renamed = rename_at(from_folder, from, to_folder, to); !renamed) return renamed;
  // Linux renames names, not open files: make sure the name now holds the file that is open.
  auto opened = entry_info(file);
  auto named = entry_info_at(to_folder, to);
  // If file is inode 7 but another process had put inode 9 at the old name, the new name now holds
  // 9 and the call reports ESTALE.
  if (!opened || !named || opened->id != named->id) return std::unexpected(stale_file_error());
  return {};
}

[[nodiscard]] std::expected<void, std::error_code> remove_file_at(NativeFile folder, std::string_view name) {
  if (!plain_name(name)) return bad_name();
  // A name that is already gone counts as removed, so the call can be repeated.
  if (::unlinkat(fd_of(folder), std::string(name).c_str(), 0) != 0 && errno != ENOENT) {
    return std::unexpected(errno == EISDIR ? std::make_error_code(std::errc::is_a_directory) : last_error());
  }
  return {};
}

// Removes only an empty folder, and unlike remove_file_at reports a missing one as an error.
[[nodiscard]] std::expected<void, std::error_code> remove_folder_at(NativeFile folder,
                                                                    std::string_view name) {
  if (!plain_name(name)) return bad_name();
  if (::unlinkat(fd_of(folder), std::string(name).c_str(), AT_REMOVEDIR) != 0)
    return std::unexpected(last_error());
  return {};
}

// Needs an open folder: the handle is passed on without the kNoFile mapping of fd_of.
[[nodiscard]] std::expected<std::vector<FolderEntry>, std::error_code> list_folder(NativeFile folder) {
  // A listing of its own, so the caller's descriptor and its position stay as they are.
  const int fd = ::openat(static_cast<int>(folder), ".", kFolderFlags);
  if (fd < 0) return std::unexpected(last_error());
  // On success the DIR owns fd and closedir closes it; only the failure branch must close it by
  // hand.
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    // Saved first, because close may overwrite errno.
    const auto error = last_error();
    ::close(fd);
    return std::unexpected(error);
  }
  std::vector<FolderEntry> out;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry item{std::string(name), EntryKind::other};
    // An entry that vanishes or cannot be examined after it was read stays in the list with kind
    // other.
    if (auto info = entry_info_at(folder, name)) item.kind = info->kind;
    out.push_back(std::move(item));
  }
  ::closedir(listing);
  return out;
}

[[nodiscard]] std::expected<void, std::error_code> sync_file(NativeFile file) {
  if (::fsync(static_cast<int>(file)) != 0) return std::unexpected(last_error());
  return {};
}

// Best effort: the result is dropped, so callers cannot learn whether the folder's names reached
// the disk.
void sync_folder(NativeFile folder) noexcept { ::fsync(static_cast<int>(folder)); }

// May return fewer bytes than asked for. Zero means the end of the file, or an empty buffer. A
// read interrupted by a signal is tried again.
[[nodiscard]] std::expected<std::size_t, std::error_code> read_some(NativeFile file,
                                                                    std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(file), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(last_error());
  }
}

// Like read_some, but at a given offset and without moving the file's position.
[[nodiscard]] std::expected<std::size_t, std::error_code> read_at(NativeFile file,
                                                                  std::span<std::uint8_t> buffer,
                                                                  std::uint64_t offset) {
  for (;;) {
    const ssize_t n =
        ::pread(static_cast<int>(file), buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(last_error());
  }
}

// Writes at the current position and moves it along. On an error some of the bytes may already be
// in the file.
[[nodiscard]] std::expected<void, std::error_code> write_all(NativeFile file,
                                                             std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(file), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing would keep the loop going forever, so zero becomes io_error.
    if (n <= 0) return std::unexpected(n < 0 ? last_error() : std::make_error_code(std::errc::io_error));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

[[nodiscard]] std::expected<void, std::error_code> write_all_at(NativeFile file,
                                                                std::span<const std::uint8_t> bytes,
                                                                std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n =
        ::pwrite(static_cast<int>(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(n < 0 ? last_error() : std::make_error_code(std::errc::io_error));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    // Offset and remaining bytes advance together: 10 bytes at offset 100 with 4 written leave 6
    // to go at 104.
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

// Growing the file fills the new part with zeros; the position does not move, even when it now
// lies past the end.
[[nodiscard]] std::expected<void, std::error_code> set_file_size(NativeFile file, std::uint64_t size) {
  if (::ftruncate(static_cast<int>(file), static_cast<off_t>(size)) != 0)
    return std::unexpected(last_error());
  return {};
}

[[nodiscard]] std::expected<void, std::error_code> seek_to(NativeFile file, std::uint64_t offset) {
  if (::lseek(static_cast<int>(file), static_cast<off_t>(offset), SEEK_SET) < 0)
    return std::unexpected(last_error());
  return {};
}

// Only starts writing dirty pages out and does not wait for them or flush metadata, so it cannot
// stand in for sync_file. A length of 0 means up to the end of the file.
void start_write_back(NativeFile file, std::uint64_t offset, std::uint64_t length) noexcept {
  ::sync_file_range(static_cast<int>(file), static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
}

// A link, a non-regular file or a failed lookup gives nullopt. For the user's own file only the
// owner's write bit counts.
std::optional<FilePermissions> file_permissions(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // Another account's file: the folder's write bit would let a rename replace it, so the system
  // is asked whether this user (its effective ids) may write the file itself.
  const bool read_only = st.st_uid == ::geteuid()
                             ? (st.st_mode & S_IWUSR) == 0
                             : (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                                   ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes
  // 0644.
  return FilePermissions{static_cast<std::uint32_t>(st.st_mode & 07777), read_only};
}

// Never reuses an existing file or link: O_EXCL makes the open fail when the name is taken.
// Without a model the mode is kFileMode.
[[nodiscard]] std::expected<UniqueFd, std::error_code> create_file_with(
    const std::filesystem::path& path, const std::optional<FilePermissions>& like) {
  const mode_t mode = like ? static_cast<mode_t>(like->mode) : kFileMode;
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return std::unexpected(last_error());
  ::fchmod(static_cast<int>(fd.get()), mode);  // the umask may have narrowed it
  return fd;
}

bool make_runnable(NativeFile file) noexcept { return ::fchmod(static_cast<int>(file), 0755) == 0; }

void read_sequentially(NativeFile file) noexcept {
  ::posix_fadvise(static_cast<int>(file), 0, 0, POSIX_FADV_SEQUENTIAL);
}

}  // namespace qlm::platform
