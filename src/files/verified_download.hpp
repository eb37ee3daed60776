#pragma once
// The one download engine: fetches a game file named by its SHA-256 into the ".qlmpart" sibling
// of its place in the game folder, proves the exact size and digest, and renames the open file
// to ".qlmnew", where it waits for the caller to move it into place.
//
// It resumes a partial file this process wrote, reuses a finished ".qlmnew" that still verifies,
// can assemble a file from 1 MiB blocks already present (in the partial file or the installed
// copy) and fetch only the missing runs, never writes a byte beyond the expected size, honours
// the speed limit and the stop flag, and reports progress as it goes. It never retries.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/download_control.hpp"
#include "files/download_error.hpp"
#include "files/file_source.hpp"
#include "platform/folder_path.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::files {

inline constexpr std::size_t kStreamBuffer = 131'072;    // whole-file transfer
inline constexpr std::uint64_t kBlockBytes = 1'048'576;  // block transfer

// Where counted bytes come from: found in place (a partial or finished file, blocks of the
// installed copy) or fetched over the network by this call. A speed counts only fetched bytes.
enum class ProgressOrigin : std::uint8_t { present, fetched };
// Receives byte counts to add to the caller's counters; never taken back on failure.
using ProgressSink = std::function<void(std::uint64_t, ProgressOrigin)>;

// The file a download must leave: its place below the game folder ("/" separators), its exact
// size and SHA-256 (lower-case hex), and the digests of its 1 MiB blocks when they are known.
struct WantedFile {
  std::string path;
  std::uint64_t size = 0;
  std::string sha256;
  std::optional<std::vector<std::string>> blocks;
};

struct DownloadedFile {
  std::string sha256;  // lower-case hex
  std::uint64_t size = 0;
};

// `target` is the file's place under the game folder (checked_game_file_path for overlay files,
// game_file_path for base files). On success the ".qlmnew" sibling holds the verified file and no
// ".qlmpart" remains.
[[nodiscard]] std::expected<DownloadedFile, DownloadError> download_game_file(
    FileSource& source, const platform::NormalFolder& game_folder, const WantedFile& file,
    const std::filesystem::path& target, const DownloadControl& control, const ProgressSink& progress);

// The digests in order, or BadDigest at the first text that is not 64 lower-case hex digits.
[[nodiscard]] std::expected<std::vector<feed::Digest>, DownloadError> decode_sha256_list(
    std::span<const std::string> texts);

}  // namespace qlm::files
