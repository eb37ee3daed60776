#pragma once
// The two transfers of the download engine, on the open ".qlmpart" (internal to the engine).
#include <expected>
#include <optional>

#include "files/file_handle.hpp"
#include "files/file_ops.hpp"
#include "files/verified_download.hpp"

namespace qlm::files::detail {

struct TransferJob {
  FileSource& source;
  const WantedFile& file;
  const DownloadControl& control;
  const ProgressSink& progress;
  FileHandle& part;
  const FileSpot& target;  // the installed copy's spot (block mode reads blocks from it)
};

// Whole file: resumes after the bytes already in the part. Answers the digest of the whole part
// when it hashed it on the way (whole-file mode hashes as it writes), else none.
[[nodiscard]] std::expected<std::optional<FileDigest>, DownloadError> stream_file_body(
    const TransferJob& job);

// 1 MiB blocks: keeps blocks of the part or the installed copy that match their digests and
// fetches the runs that are missing.
[[nodiscard]] std::expected<std::optional<FileDigest>, DownloadError> download_missing_blocks(
    const TransferJob& job);

DownloadError map_fetch_error(const FetchError& error);

// Reads until the buffer is full or the body ends; an interrupted read is repeated.
[[nodiscard]] std::expected<std::size_t, ReadFailure> read_full(ByteReader& reader,
                                                                std::span<std::uint8_t> buffer,
                                                                const StopAsked& stop);

// The stop question a transfer's reads ask: the control's stop flag.
inline StopAsked stop_of(const DownloadControl& control) {
  return [&control] { return control.stop.load(std::memory_order_relaxed); };
}

// Writes all bytes at the offset.
[[nodiscard]] std::expected<void, std::error_code> write_all_at(platform::NativeFile fd,
                                                                std::span<const std::uint8_t> bytes,
                                                                std::uint64_t offset);

}  // namespace qlm::files::detail
