#include "files/file_ops.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "files/staging_registry.hpp"
#include "platform/sha256_stream.hpp"

namespace qlm::files {
namespace {

// O_NONBLOCK keeps an open of a FIFO planted at a game path from hanging; regular files ignore it.
constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
constexpr mode_t kFileMode = 0644;

std::error_code last_error() { return {errno, std::system_category()}; }

std::expected<FileHandle, std::error_code> open_at(const FileSpot& spot, int flags) {
  const int fd = ::openat(spot.folder->fd(), spot.name.c_str(), flags | kOpenFlags, kFileMode);
  if (fd < 0) return std::unexpected(last_error());
  FileHandle handle(fd, spot);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(last_error());
  if (S_ISDIR(info.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  return handle;
}

template <class F>
auto with_spot(const std::filesystem::path& path, F&& f) -> decltype(f(std::declval<const FileSpot&>())) {
  auto spot = spot_of_path(path);
  if (!spot) return std::unexpected(spot.error());
  return f(*spot);
}

void sync_folder(const SharedFolder& folder) { ::fsync(folder->fd()); }

}  // namespace

std::expected<void, std::error_code> move_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  auto source = spot_of_path(from);
  if (!source) return std::unexpected(source.error());
  auto target = spot_of_path(to);
  if (!target) return std::unexpected(target.error());
  // The content must be on disk before the name points at it.
  if (auto file = open_at(*source, O_RDONLY)) ::fsync(file->fd());
  if (::renameat(source->folder->fd(), source->name.c_str(), target->folder->fd(), target->name.c_str()) != 0) {
    return std::unexpected(last_error());
  }
  sync_folder(target->folder);
  if (!same_folder(source->folder->fd(), target->folder->fd())) sync_folder(source->folder);
  return {};
}

std::expected<void, std::error_code> rename_by_handle(FileHandle handle, const std::filesystem::path& target) {
  FileSpot to;
  if (target.parent_path() == handle.spot().path.parent_path()) {
    to = FileSpot{handle.spot().folder, target.filename().string(), target};
  } else {
    auto spot = spot_of_path(target);
    if (!spot) return std::unexpected(spot.error());
    to = std::move(*spot);
  }
  if (::fsync(handle.fd()) != 0) return std::unexpected(last_error());
  const FileSpot& from = handle.spot();
  if (::renameat(from.folder->fd(), from.name.c_str(), to.folder->fd(), to.name.c_str()) != 0) {
    return std::unexpected(last_error());
  }
  // Linux renames names, not open files: make sure the name now holds the file we read.
  struct stat opened {};
  auto named = to.stat_no_follow();
  if (::fstat(handle.fd(), &opened) != 0 || !named || named->st_dev != opened.st_dev || named->st_ino != opened.st_ino) {
    return std::unexpected(std::error_code(ESTALE, std::system_category()));
  }
  sync_folder(to.folder);
  if (!same_folder(from.folder->fd(), to.folder->fd())) sync_folder(from.folder);
  return {};
}

std::expected<FileDigest, std::error_code> sha256_handle(FileHandle& handle) {
  ::posix_fadvise(handle.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kHashStep);
  platform::Sha256Stream hash;
  FileDigest out;
  for (;;) {
    const ssize_t n = ::read(handle.fd(), buffer.get(), kHashStep);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) break;
    hash.update({buffer.get(), static_cast<std::size_t>(n)});
    out.bytes += static_cast<std::uint64_t>(n);
  }
  out.sha256 = hash.finish();
  return out;
}

std::expected<FileDigest, std::error_code> sha256_file(const std::filesystem::path& path) {
  auto handle = open_for_reading(path);
  if (!handle) return std::unexpected(handle.error());
  return sha256_handle(*handle);
}

std::expected<std::vector<std::uint8_t>, std::error_code> read_handle_head(FileHandle handle) {
  std::vector<std::uint8_t> out(kHeadLimit);
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(handle.fd(), out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return out;
}

std::expected<FileHandle, std::error_code> open_for_reading(const FileSpot& spot) { return open_at(spot, O_RDONLY); }

std::expected<FileHandle, std::error_code> open_for_reading(const std::filesystem::path& path) {
  return with_spot(path, [](const FileSpot& s) { return open_for_reading(s); });
}

bool make_program_file(const std::filesystem::path& path) {
  auto handle = open_for_reading(path);
  return handle && ::fchmod(handle->fd(), 0755) == 0;
}

std::expected<FileHandle, std::error_code> open_part_file(const FileSpot& spot) { return open_at(spot, O_RDWR); }

std::expected<FileHandle, std::error_code> open_part_file(const std::filesystem::path& path) {
  return with_spot(path, [](const FileSpot& s) { return open_part_file(s); });
}

std::expected<FileHandle, std::error_code> create_part_file(const FileSpot& spot) {
  return open_at(spot, O_RDWR | O_CREAT | O_EXCL);
}

std::expected<FileHandle, StagingFailure> recreate_part_file(const FileSpot& spot) {
  forget_staging_file(spot.path);
  if (auto info = spot.stat_no_follow()) {
    if (S_ISDIR(info->st_mode)) {
      return std::unexpected(StagingFailure{StagingFailure::Kind::UnsafePath, LinkCheck::Link,
                                            std::make_error_code(std::errc::is_a_directory)});
    }
    if (::unlinkat(spot.folder->fd(), spot.name.c_str(), 0) != 0 && errno != ENOENT) {
      const auto error = last_error();
      if (S_ISLNK(info->st_mode)) return std::unexpected(StagingFailure{StagingFailure::Kind::UnsafePath, LinkCheck::Link, error});
      return std::unexpected(StagingFailure{StagingFailure::Kind::Io, LinkCheck::Clear, error});
    }
  }
  auto created = create_part_file(spot);
  if (!created) return std::unexpected(StagingFailure{StagingFailure::Kind::Io, LinkCheck::Clear, created.error()});
  return std::move(*created);
}

std::expected<FileHandle, StagingFailure> recreate_part_file(const std::filesystem::path& path) {
  auto spot = spot_of_path(path);
  if (!spot) {
    const auto reason = classify_path(path.parent_path()) == LinkCheck::Link ? LinkCheck::Link : LinkCheck::Unreadable;
    return std::unexpected(StagingFailure{StagingFailure::Kind::UnsafePath, reason, spot.error()});
  }
  return recreate_part_file(*spot);
}

std::expected<void, std::error_code> remove_file_at(const FileSpot& spot) {
  if (::unlinkat(spot.folder->fd(), spot.name.c_str(), 0) != 0 && errno != ENOENT) return std::unexpected(last_error());
  return {};
}

}  // namespace qlm::files
