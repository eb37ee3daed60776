/*
 * Opens, moves, hashes and removes files through a FileSpot, an open folder plus a name, so the
 * operations work relative to the folder's descriptor. The overloads that take a path resolve it
 * with spot_of_path first and then use the spot. The two move functions keep one order: sync the
 * file, rename it, then sync the folders involved.
 */
#include "files/file_ops.hpp"

#include <memory>

#include "files/staging_registry.hpp"
#include "platform/sha256_stream.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::files {
namespace {

[[nodiscard]] std::expected<FileHandle, std::error_code> open_at(const FileSpot& spot,
                                                                 platform::FileOpen how) {
  auto fd = platform::open_file_at(spot.folder->fd(), spot.name, how);
  if (!fd) return std::unexpected(fd.error());
  // The release hands the descriptor over to the FileHandle, which closes it from now on; the spot
  // is copied in for later renames.
  return FileHandle(fd->release(), spot);
}

// Calls f only with a resolved spot. The callable must return a std::expected with std::error_code
// as its error, because a failed lookup is returned through that same type.
template <class F>
auto with_spot(const std::filesystem::path& path, F&& f) -> decltype(f(std::declval<const FileSpot&>())) {
  auto spot = spot_of_path(path);
  if (!spot) return std::unexpected(spot.error());
  return f(*spot);
}

void sync_folder(const SharedFolder& folder) { platform::sync_folder(folder->fd()); }

}  // namespace

// Resolves both spots before changing anything. Failing to open or sync the source does not stop
// the move, unlike in rename_by_handle, where a failed sync does.
[[nodiscard]] std::expected<void, std::error_code> move_replace(const std::filesystem::path& from,
                                                                const std::filesystem::path& to) {
  auto source = spot_of_path(from);
  if (!source) return std::unexpected(source.error());
  auto target = spot_of_path(to);
  if (!target) return std::unexpected(target.error());
  // The content must be on disk before the name points at it.
  if (auto file = open_at(*source, platform::FileOpen::read)) (void)platform::sync_file(file->fd());
  if (auto moved =
          platform::rename_at(source->folder->fd(), source->name, target->folder->fd(), target->name);
      !moved) {
    return std::unexpected(moved.error());
  }
  // A rename changes the target folder and, if it is another one, the source folder too, so each
  // is synced once. Sync results are not reported: the move has already happened.
  sync_folder(target->folder);
  if (!same_folder(source->folder->fd(), target->folder->fd())) sync_folder(source->folder);
  return {};
}

// Takes the handle by value, so the file is closed on return whether or not the rename worked.
[[nodiscard]] std::expected<void, std::error_code> rename_by_handle(FileHandle handle,
                                                                    const std::filesystem::path& target) {
  FileSpot to;
  // A target beside the file, such as /g/a.part to /g/a, reuses the folder that is already open
  // and changes only the name. The comparison is of path text, so another spelling of the same
  // folder takes the branch that resolves it anew.
  if (target.parent_path() == handle.spot().path.parent_path()) {
    to = FileSpot{handle.spot().folder, platform::path_utf8(target.filename()), target};
  } else {
    auto spot = spot_of_path(target);
    if (!spot) return std::unexpected(spot.error());
    to = std::move(*spot);
  }
  if (auto synced = platform::sync_file(handle.fd()); !synced) return std::unexpected(synced.error());
  const FileSpot& from = handle.spot();
  if (auto moved =
          platform::rename_open_file(handle.fd(), from.folder->fd(), from.name, to.folder->fd(), to.name);
      !moved) {
    return std::unexpected(moved.error());
  }
  sync_folder(to.folder);
  if (!same_folder(from.folder->fd(), to.folder->fd())) sync_folder(from.folder);
  return {};
}

// Expects a freshly opened handle: the reads are given no offset and run on until the end of the
// file. The answer's byte count is what was actually hashed, not a size looked up beforehand.
[[nodiscard]] std::expected<FileDigest, std::error_code> sha256_handle(FileHandle& handle) {
  platform::read_sequentially(handle.fd());
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kHashStep);
  platform::Sha256Stream hash;
  FileDigest out;
  for (;;) {
    auto n = platform::read_some(handle.fd(), {buffer.get(), kHashStep});
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    hash.update({buffer.get(), *n});
    out.bytes += *n;
  }
  out.sha256 = hash.finish();
  return out;
}

[[nodiscard]] std::expected<FileDigest, std::error_code> sha256_file(const std::filesystem::path& path) {
  auto handle = open_for_reading(path);
  if (!handle) return std::unexpected(handle.error());
  return sha256_handle(*handle);
}

// Returns at most kHeadLimit bytes; a shorter file gives a shorter vector and an empty file an
// empty one. It loops because a single read may deliver less than was asked for.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::error_code> read_handle_head(FileHandle handle) {
  std::vector<std::uint8_t> out(kHeadLimit);
  std::size_t done = 0;
  while (done < out.size()) {
    auto n = platform::read_some(handle.fd(), {out.data() + done, out.size() - done});
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    done += *n;
  }
  out.resize(done);
  return out;
}

[[nodiscard]] std::expected<FileHandle, std::error_code> open_for_reading(const FileSpot& spot) {
  return open_at(spot, platform::FileOpen::read);
}

[[nodiscard]] std::expected<FileHandle, std::error_code> open_for_reading(const std::filesystem::path& path) {
  return with_spot(path, [](const FileSpot& s) { return open_for_reading(s); });
}

// False when the file cannot be opened as well as when the permission change fails.
bool make_program_file(const std::filesystem::path& path) {
  auto handle = open_for_reading(path);
  return handle && platform::make_runnable(handle->fd());
}

[[nodiscard]] std::expected<FileHandle, std::error_code> open_part_file(const FileSpot& spot) {
  return open_at(spot, platform::FileOpen::read_write);
}

[[nodiscard]] std::expected<FileHandle, std::error_code> open_part_file(const std::filesystem::path& path) {
  return with_spot(path, [](const FileSpot& s) { return open_part_file(s); });
}

[[nodiscard]] std::expected<FileHandle, std::error_code> create_part_file(const FileSpot& spot) {
  return open_at(spot, platform::FileOpen::create_new);
}

// Removes a file or link at the spot and creates a new file there, but refuses a folder. If
// creation fails, the old entry is already gone.
[[nodiscard]] std::expected<FileHandle, StagingFailure> recreate_part_file(const FileSpot& spot) {
  // Comes first, so the path is forgotten even when a later step fails.
  forget_staging_file(spot.path);
  if (auto info = spot.stat_no_follow()) {
    if (info->kind == platform::EntryKind::folder) {
      return std::unexpected(StagingFailure{StagingFailure::Kind::UnsafePath, LinkCheck::Link,
                                            std::make_error_code(std::errc::is_a_directory)});
    }
    if (auto removed = platform::remove_file_at(spot.folder->fd(), spot.name); !removed) {
      const auto error = removed.error();
      // A link that cannot be removed counts as an unsafe path, whereas a plain file that cannot
      // be removed is a local I/O failure.
      if (info->kind == platform::EntryKind::link)
        return std::unexpected(StagingFailure{StagingFailure::Kind::UnsafePath, LinkCheck::Link, error});
      return std::unexpected(StagingFailure{StagingFailure::Kind::Io, LinkCheck::Clear, error});
    }
  }
  auto created = create_part_file(spot);
  if (!created)
    return std::unexpected(StagingFailure{StagingFailure::Kind::Io, LinkCheck::Clear, created.error()});
  return std::move(*created);
}

[[nodiscard]] std::expected<FileHandle, StagingFailure> recreate_part_file(
    const std::filesystem::path& path) {
  auto spot = spot_of_path(path);
  if (!spot) {
    // Looks at the parent once more only to name the reason; any answer other than Link is
    // reported as Unreadable, even if this second look finds the folder clear.
    const auto reason =
        classify_path(path.parent_path()) == LinkCheck::Link ? LinkCheck::Link : LinkCheck::Unreadable;
    return std::unexpected(StagingFailure{StagingFailure::Kind::UnsafePath, reason, spot.error()});
  }
  return recreate_part_file(*spot);
}

[[nodiscard]] std::expected<void, std::error_code> remove_file_at(const FileSpot& spot) {
  return platform::remove_file_at(spot.folder->fd(), spot.name);
}

}  // namespace qlm::files
