// Block transfer: a file listed with one digest per 1 MiB block is assembled from the blocks that
// are already right (in the part, or in the installed copy it replaces), and only the runs of
// missing blocks are fetched, each as one range request.
#include <memory>

#include "files/download_transfer.hpp"
#include "files/file_ops.hpp"
#include "platform/sha256_stream.hpp"

namespace qlm::files::detail {
namespace {

using Kind = DownloadError::Kind;

// A half-open byte range, so an empty block has start equal to end.
struct Block {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // exclusive
  std::size_t length() const { return static_cast<std::size_t>(end - start); }
};

// Both ends are clamped to the file size, so the last block may be short and an index past the end
// gives an empty block. In a file of 2.5 MiB, block 2 runs from 2 MiB to 2.5 MiB and block 3 is
// empty.
Block block_at(std::size_t i, std::uint64_t size) {
  const std::uint64_t start = std::min<std::uint64_t>(i * kBlockBytes, size);
  return {start, std::min<std::uint64_t>(start + kBlockBytes, size)};
}

// False on a read error and also when the file ends early, so a partly filled buffer is never
// hashed as a block.
bool read_exactly_at(platform::NativeFile fd, std::uint8_t* out, std::size_t length, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < length) {
    const auto n = platform::read_at(fd, {out + done, length - done}, offset + done);
    if (!n || *n == 0) return false;
    done += *n;
  }
  return true;
}

feed::Digest sha(std::span<const std::uint8_t> bytes) {
  platform::Sha256Stream hash;
  hash.update(bytes);
  return hash.finish();
}

// A failed lookup counts as length 0, which puts every non-empty block of that file out of reach.
std::uint64_t length_of(platform::NativeFile fd) {
  const auto info = platform::entry_info(fd);
  return info ? info->size : 0;
}

}  // namespace

// Works in two passes. The first looks for each block in the part, then in the installed copy, and
// marks those whose digest matches; the second fetches the runs left unmarked and writes a block
// only after its digest matches. Success carries no file digest, because the part was not hashed
// as a whole. The caller must have set job.file.blocks.
[[nodiscard]] std::expected<std::optional<FileDigest>, DownloadError> download_missing_blocks(
    const TransferJob& job) {
  auto digests = decode_sha256_list(*job.file.blocks);
  if (!digests) return std::unexpected(digests.error());
  const platform::NativeFile part = job.part.fd();
  const auto part_info = platform::entry_info(part);
  if (!part_info) return std::unexpected(DownloadError::local(part_info.error()));
  const auto part_length = part_info->size;
  const std::uint64_t size = job.file.size;

  // The installed copy: the version of the file this download replaces.
  FileHandle installed;
  std::uint64_t installed_length = 0;
  // The copy is optional: when it is absent, not a plain file or cannot be opened, the transfer
  // goes on without it.
  if (auto info = job.target.stat_no_follow(); info && info->kind == platform::EntryKind::file) {
    if (auto opened = open_for_reading(job.target)) {
      installed = std::move(*opened);
      installed_length = length_of(installed.fd());
    }
  }

  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes);
  std::vector<bool> have(digests->size(), false);

  for (std::size_t i = 0; i < digests->size(); ++i) {
    const Block block = block_at(i, size);
    const std::span<std::uint8_t> bytes(buffer.get(), block.length());
    // The length only rules out a block the part cannot hold in full; the digest decides whether
    // its bytes are kept.
    if (part_length >= block.end && read_exactly_at(part, bytes.data(), bytes.size(), block.start) &&
        sha(bytes) == (*digests)[i]) {
      have[i] = true;
      if (job.progress) job.progress(bytes.size(), ProgressOrigin::present);
      continue;
    }
    if (installed.is_open() && installed_length >= block.end &&
        read_exactly_at(installed.fd(), bytes.data(), bytes.size(), block.start) &&
        sha(bytes) == (*digests)[i]) {
      // Writes the very bytes that were just hashed, so a change of the installed copy after the
      // check cannot reach the part.
      if (auto written = write_all_at(part, bytes, block.start); !written) {
        return std::unexpected(DownloadError::local(written.error()));
      }
      have[i] = true;
      if (job.progress) job.progress(bytes.size(), ProgressOrigin::present);
    }
  }
  installed.close();

  for (std::size_t j = 0; j < digests->size();) {
    if (have[j]) {
      ++j;
      continue;
    }
    // With have = 1, 0, 0, 1, 0 the runs are blocks 1 to 2 and block 4, which makes two requests.
    std::size_t k = j;
    while (k < digests->size() && !have[k]) ++k;
    const std::uint64_t first = block_at(j, size).start;
    const std::uint64_t end = block_at(k - 1, size).end;
    // A digest listed past the file's end names no bytes that could be fetched.
    if (end <= first) return std::unexpected(DownloadError::of(Kind::HashMismatch));
    // The range names its last byte while a block's end is exclusive, hence end - 1.
    auto reader = job.source.fetch_file(job.file.sha256, ByteRange{first, end - 1}, stop_of(job.control));
    // Asked before looking at the result, so that a fetch broken off by a stop is reported as
    // Cancelled and not as a network failure.
    if (job.control.stop.load(std::memory_order_relaxed))
      return std::unexpected(DownloadError::of(Kind::Cancelled));
    if (!reader) return std::unexpected(map_fetch_error(reader.error()));
    // Starts anew with each run, so the speed limit is averaged over one request and not over the
    // pauses between them.
    TransferCounter counter;
    for (std::size_t i = j; i < k; ++i) {
      if (job.control.stop.load(std::memory_order_relaxed))
        return std::unexpected(DownloadError::of(Kind::Cancelled));
      const Block block = block_at(i, size);
      const std::span<std::uint8_t> bytes(buffer.get(), block.length());
      auto n = read_full(**reader, bytes, stop_of(job.control));
      if (job.control.stop.load(std::memory_order_relaxed))
        return std::unexpected(DownloadError::of(Kind::Cancelled));
      if (!n || *n < bytes.size()) return std::unexpected(DownloadError::of(Kind::Network));
      // One bad block ends the transfer, but the blocks written before it stay in the part and can
      // be matched by a later call on the same part.
      if (sha(bytes) != (*digests)[i]) return std::unexpected(DownloadError::of(Kind::HashMismatch));
      if (auto written = write_all_at(part, bytes, block.start); !written) {
        return std::unexpected(DownloadError::local(written.error()));
      }
      if (job.progress) job.progress(bytes.size(), ProgressOrigin::fetched);
      throttle_transfer(counter, bytes.size(), job.control);
    }
    // Anything past the run is more than was asked for.
    std::uint8_t extra = 0;
    // A failed read is ignored here, since every block of the run has already arrived and matched.
    if (auto n = (*reader)->read({&extra, 1}, stop_of(job.control)); n && *n > 0)
      return std::unexpected(DownloadError::of(Kind::TooLarge));
    j = k;
  }
  return std::optional<FileDigest>{};
}

}  // namespace qlm::files::detail
