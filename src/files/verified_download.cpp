/*
 * Drives one download from path checks to the finished sibling file. download_game_file walks to
 * the folder, tries to reuse a finished file, and otherwise opens a partial one and hands it to
 * the block or stream transfer. The result is synced, compared with the expected digest and size,
 * and renamed only if the folder is still the same one. Remembered staging paths are kept in step
 * with the files at each stage, since they decide which partial files a later call may continue.
 */
#include "files/verified_download.hpp"

#include "files/download_transfer.hpp"
#include "files/file_ops.hpp"
#include "files/folder_walk.hpp"
#include "files/game_paths.hpp"
#include "files/link_check.hpp"
#include "files/staging_registry.hpp"

namespace qlm::files {
namespace {

using Kind = DownloadError::Kind;

std::unexpected<DownloadError> fail(Kind kind) { return std::unexpected(DownloadError::of(kind)); }

[[nodiscard]] std::expected<void, DownloadError> no_links(const platform::NormalFolder& game_folder,
                                                          std::string_view relative) {
  // Every result other than Clear is passed on as the reason for the unsafe-path error.
  if (const auto check = check_no_links(game_folder, relative); check != LinkCheck::Clear) {
    return std::unexpected(DownloadError::unsafe(check));
  }
  return {};
}

DownloadError from_staging(const StagingFailure& failure) {
  if (failure.kind == StagingFailure::Kind::UnsafePath) return DownloadError::unsafe(failure.reason);
  return DownloadError::local(failure.error);
}

// A finished ".qlmnew" that still has exactly the expected size and digest is the file: no
// request is needed. One left by an earlier run is as good once it verifies, since its bytes are
// proven here, not trusted.
std::optional<DownloadedFile> reuse_finished(const FileSpot& fresh, const WantedFile& file,
                                             const feed::Digest& digest) {
  // The size comes first because it is cheap: a file of the wrong length is turned down without
  // being read. Any failure in this function gives an empty result, not an error, and the caller
  // then removes the file and downloads again.
  auto info = fresh.stat_no_follow();
  if (!info || info->kind != platform::EntryKind::file || info->size != file.size) return std::nullopt;
  auto handle = open_for_reading(fresh);
  if (!handle || !is_trusted_regular_file(*handle)) return std::nullopt;
  auto hashed = sha256_handle(*handle);
  // The byte count is compared again because the file could have changed after the size was read
  // above.
  if (!hashed || hashed->sha256 != digest || hashed->bytes != file.size) return std::nullopt;
  remember_staging_file(fresh.path);
  return DownloadedFile{file.sha256, file.size};
}

// The partial file to continue: one this process wrote, or, in block mode, any plain file (every
// block of it is checked against its digest before it is kept). Anything else starts over.
[[nodiscard]] std::expected<FileHandle, DownloadError> open_partial(const FileSpot& part, bool blocks) {
  auto info = part.stat_no_follow();
  if (!info) {
    // Only a missing file leads to a new one; any other error is reported, as nothing is known
    // about what is there.
    if (info.error() != std::errc::no_such_file_or_directory)
      return std::unexpected(DownloadError::local(info.error()));
    auto created = create_part_file(part);
    if (!created) return std::unexpected(DownloadError::local(created.error()));
    return std::move(*created);
  }
  // A link is never opened here. In stream mode a plain file that this process does not remember
  // is recreated as well, since its bytes are not checked block by block.
  if (info->kind != platform::EntryKind::link && (blocks || is_remembered_staging_file(part.path))) {
    if (auto opened = open_part_file(part); opened && is_trusted_regular_file(*opened))
      return std::move(*opened);
  }
  auto recreated = recreate_part_file(part);
  if (!recreated) return std::unexpected(from_staging(recreated.error()));
  return std::move(*recreated);
}

void discard_part(FileHandle& handle, const FileSpot& part) {
  // The handle is closed before the file is removed, because Windows can refuse to delete a file
  // that is still open. A failed removal is ignored: the path is already forgotten, so a stream
  // download will not continue from it.
  handle.close();
  forget_staging_file(part.path);
  (void)remove_file_at(part);
}

// Whether the walked folder is still the one the path leads to (no folder on the way was swapped
// for a link or moved while the file was fetched).
bool still_in_place(const platform::NormalFolder& game_folder, std::string_view relative,
                    const FileSpot& spot) {
  auto again = walk_to_game_file(game_folder, relative, false);
  // The open folders themselves are compared, not their paths, because a swapped folder would have
  // the same path.
  return again && same_folder(again->folder->fd(), spot.folder->fd());
}

}  // namespace

// Entry i of the result belongs to text i. One bad text fails the whole list, and an empty list
// gives an empty result.
[[nodiscard]] std::expected<std::vector<feed::Digest>, DownloadError> decode_sha256_list(
    std::span<const std::string> texts) {
  std::vector<feed::Digest> out;
  out.reserve(texts.size());
  for (const auto& text : texts) {
    auto digest = feed::parse_hex32_lower(text);
    if (!digest) return fail(Kind::BadDigest);
    out.push_back(*digest);
  }
  return out;
}

[[nodiscard]] std::expected<DownloadedFile, DownloadError> download_game_file(
    FileSource& source, const platform::NormalFolder& game_folder, const WantedFile& file,
    const std::filesystem::path& target, const DownloadControl& control, const ProgressSink& progress) {
  if (auto clear = no_links(game_folder, file.path); !clear) return std::unexpected(clear.error());
  auto spot = walk_to_game_file(game_folder, file.path, true);
  if (!spot) {
    // Clear as the reason means that no link was to blame, so the walk failed with an ordinary
    // file error and that is what gets reported.
    if (spot.error().reason == LinkCheck::Clear)
      return std::unexpected(DownloadError::local(spot.error().error));
    return std::unexpected(DownloadError::unsafe(spot.error().reason));
  }
  // The walk's own join must be the caller's target: the engine writes where it walked.
  if (spot->path != target) return std::unexpected(DownloadError::unsafe(LinkCheck::Unreadable));
  // The check is repeated because a link could have appeared on the path while the walk was under
  // way.
  if (auto clear = no_links(game_folder, file.path); !clear) return std::unexpected(clear.error());
  auto digest = feed::parse_hex32_lower(file.sha256);
  if (!digest) return fail(Kind::BadDigest);

  const FileSpot fresh = spot->sibling(kNewSuffix);
  const FileSpot part = spot->sibling(kPartSuffix);

  // An error other than "not found" also enters this branch, so a file that can't be examined must
  // be removed before the download goes on.
  if (auto info = fresh.stat_no_follow(); info || info.error() != std::errc::no_such_file_or_directory) {
    if (auto reused = reuse_finished(fresh, file, *digest)) {
      if (progress) progress(file.size, ProgressOrigin::present);
      return *reused;
    }
    forget_staging_file(fresh.path);
    if (auto removed = remove_file_at(fresh); !removed)
      return std::unexpected(DownloadError::local(removed.error()));
  }

  auto handle = open_partial(part, file.blocks.has_value());
  if (!handle) return std::unexpected(handle.error());
  // Remembered before any byte arrives, so that a transfer that breaks off leaves a partial file
  // the next call can continue.
  remember_staging_file(part.path);
  const auto info = platform::entry_info(handle->fd());
  if (!info) return std::unexpected(DownloadError::local(info.error()));
  // A partial file longer than the wanted one can't be a beginning of it, so it restarts from
  // empty. With a wanted size of 1,000, a partial of 1,200 bytes is cut to 0 while one of 800
  // keeps its bytes.
  if (info->size > file.size) {
    if (auto cut = platform::set_file_size(handle->fd(), 0); !cut)
      return std::unexpected(DownloadError::local(cut.error()));
  }

  const detail::TransferJob job{source, file, control, progress, *handle, *spot};
  auto transferred = file.blocks ? detail::download_missing_blocks(job) : detail::stream_file_body(job);
  if (!transferred) {
    // These two kinds mean that the bytes themselves are wrong, so continuing from them would fail
    // again. After other errors, such as a lost connection, the partial file stays for a later
    // call.
    if (transferred.error().kind == Kind::TooLarge || transferred.error().kind == Kind::HashMismatch) {
      discard_part(*handle, part);
    }
    return std::unexpected(transferred.error());
  }

  // Synced before the rename, so that the finished name does not appear ahead of the data on disk.
  if (auto synced = platform::sync_file(handle->fd()); !synced)
    return std::unexpected(DownloadError::local(synced.error()));
  std::optional<FileDigest> whole = *transferred;
  // A transfer that has no digest of the whole file returns an empty one; the file is then read
  // again from its first byte.
  if (!whole) {
    if (auto moved = platform::seek_to(handle->fd(), 0); !moved)
      return std::unexpected(DownloadError::local(moved.error()));
    auto hashed = sha256_handle(*handle);
    if (!hashed) return std::unexpected(DownloadError::local(hashed.error()));
    whole = *hashed;
  }
  if (whole->sha256 != *digest || whole->bytes != file.size) {
    discard_part(*handle, part);
    return fail(Kind::HashMismatch);
  }
  // Checked last before the rename, because the folder could have been replaced at any time during
  // a long transfer.
  if (!still_in_place(game_folder, file.path, *spot)) {
    discard_part(*handle, part);
    return std::unexpected(DownloadError::unsafe(LinkCheck::Link));
  }
  // If the rename fails, the partial file remains remembered, so a later call can continue from
  // it.
  if (auto renamed = rename_by_handle(std::move(*handle), fresh.path); !renamed) {
    return std::unexpected(DownloadError::local(renamed.error()));
  }
  forget_staging_file(part.path);
  remember_staging_file(fresh.path);
  return DownloadedFile{file.sha256, file.size};
}

namespace detail {

DownloadError map_fetch_error(const FetchError& error) {
  switch (error.kind) {
    case FetchError::Kind::BadRange:
      // 206 is the HTTP status for partial content, so a bad range is reported as a status error
      // carrying that code.
      return DownloadError::of(Kind::Status, 206);
    case FetchError::Kind::Transport:
      return DownloadError::of(Kind::Network);
    case FetchError::Kind::Status:
      return DownloadError::of(Kind::Status, error.status);
    case FetchError::Kind::NoCredential:
      return DownloadError::of(Kind::NoCredential);
    case FetchError::Kind::Refused:
      return DownloadError::of(Kind::Refused);
    case FetchError::Kind::TooManyRequests: {
      auto limited = DownloadError::of(Kind::RateLimited, 429);
      limited.retry_after_secs = error.retry_after_secs;
      return limited;
    }
  }
  // Reached only by a value outside the listed kinds, which is treated as a network failure.
  return DownloadError::of(Kind::Network);
}

// Reads until the buffer is full or the stream ends. A result smaller than the buffer therefore
// means the end was reached: with room for 10 bytes, reads of 4, 3 and 0 return 7.
[[nodiscard]] std::expected<std::size_t, ReadFailure> read_full(ByteReader& reader,
                                                                std::span<std::uint8_t> buffer,
                                                                const StopAsked& stop) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    auto n = reader.read(buffer.subspan(done), stop);
    if (!n) {
      // An interrupted read adds nothing to `done`, so the same position is tried again.
      if (n.error() == ReadFailure::Interrupted) continue;
      return std::unexpected(n.error());
    }
    if (*n == 0) break;
    done += *n;
  }
  return done;
}

[[nodiscard]] std::expected<void, std::error_code> write_all_at(platform::NativeFile fd,
                                                                std::span<const std::uint8_t> bytes,
                                                                std::uint64_t offset) {
  return platform::write_all_at(fd, bytes, offset);
}

}  // namespace detail
}  // namespace qlm::files
