// Whole-file transfer: continues after the bytes already in the part, under a byte limit one
// above what may still arrive, and hashes what it writes on a trailing thread while the next
// pieces arrive, so the finished file is not read again after the transfer.
#include <memory>

#include "files/download_transfer.hpp"
#include "files/trailing_hash.hpp"
#include "platform/sha256_stream.hpp"

namespace qlm::files::detail {
namespace {

using Kind = DownloadError::Kind;

// Hashes the first `length` bytes of the part; they must all be there.
[[nodiscard]] std::expected<void, DownloadError> hash_prefix(platform::NativeFile fd, std::uint64_t length,
                                                             platform::Sha256Stream& hash) {
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kStreamBuffer);
  std::uint64_t done = 0;
  while (done < length) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kStreamBuffer, length - done));
    const auto n = platform::read_at(fd, {buffer.get(), want}, done);
    if (!n) return std::unexpected(DownloadError::local(n.error()));
    if (*n == 0) return std::unexpected(DownloadError::local(std::make_error_code(std::errc::io_error)));
    hash.update({buffer.get(), *n});
    done += *n;
  }
  return {};
}

// Starts writing the part to disk every few MiB while it arrives, so the flush at the end only
// waits for the last of it instead of the whole file.
void start_writeback(platform::NativeFile fd, std::uint64_t written_to, std::uint64_t& synced) {
  constexpr std::uint64_t kWritebackStep = 8 * 1024 * 1024;
  if (written_to - synced < kWritebackStep) return;
  platform::start_write_back(fd, synced, written_to - synced);
  synced = written_to;
}

}  // namespace

[[nodiscard]] std::expected<std::optional<FileDigest>, DownloadError> stream_file_body(
    const TransferJob& job) {
  const platform::NativeFile fd = job.part.fd();
  const auto info = platform::entry_info(fd);
  if (!info) return std::unexpected(DownloadError::local(info.error()));
  const auto present = info->size;
  const std::uint64_t expected = job.file.size;
  platform::Sha256Stream hash;
  if (auto hashed = hash_prefix(fd, std::min(present, expected), hash); !hashed)
    return std::unexpected(hashed.error());
  if (present >= expected) {
    if (job.progress) job.progress(expected, ProgressOrigin::present);
    return FileDigest{hash.finish(), expected};
  }
  if (job.progress) job.progress(present, ProgressOrigin::present);
  if (auto moved = platform::seek_to(fd, present); !moved)
    return std::unexpected(DownloadError::local(moved.error()));

  std::optional<ByteRange> range;
  if (present > 0) range = ByteRange{present, expected - 1};
  auto reader = job.source.fetch_file(job.file.sha256, range, stop_of(job.control));
  if (job.control.stop.load(std::memory_order_relaxed))
    return std::unexpected(DownloadError::of(Kind::Cancelled));
  if (!reader) return std::unexpected(map_fetch_error(reader.error()));

  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kStreamBuffer);
  TrailingHash trailing(fd, present, std::move(hash));
  TransferCounter counter;
  const std::uint64_t wanted = expected - present;
  std::uint64_t limit = wanted + 1;  // one byte more than may arrive, so an oversized body shows
  std::uint64_t received = 0;
  std::uint64_t synced = present;
  for (;;) {
    if (job.control.stop.load(std::memory_order_relaxed))
      return std::unexpected(DownloadError::of(Kind::Cancelled));
    if (limit == 0) break;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kStreamBuffer, limit));
    auto n = (*reader)->read({buffer.get(), want}, stop_of(job.control));
    if (job.control.stop.load(std::memory_order_relaxed))
      return std::unexpected(DownloadError::of(Kind::Cancelled));
    if (!n) {
      if (n.error() == ReadFailure::Interrupted) continue;
      return std::unexpected(DownloadError::of(Kind::Network));
    }
    if (*n == 0) break;
    received += *n;
    if (received > wanted) return std::unexpected(DownloadError::of(Kind::TooLarge));
    const std::span<const std::uint8_t> piece(buffer.get(), *n);
    if (auto written = write_all_at(fd, piece, present + received - *n); !written) {
      return std::unexpected(DownloadError::local(written.error()));
    }
    trailing.written(present + received);
    start_writeback(fd, present + received, synced);
    if (job.progress) job.progress(*n, ProgressOrigin::fetched);
    throttle_transfer(counter, *n, job.control);
    limit -= *n;
  }
  if (received < wanted) return std::unexpected(DownloadError::of(Kind::Network));
  auto digest = trailing.finish();
  if (!digest) return std::unexpected(DownloadError::local(digest.error()));
  return FileDigest{*digest, expected};
}

}  // namespace qlm::files::detail
