#pragma once
// The file operations every write into the game folder goes through: opening and recreating a
// partial download, hashing, and the two renames that put a file in place so that a crash
// leaves either the old or the new file. Errors are the system's error codes; callers decide
// what they mean for them.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/file_handle.hpp"
#include "files/link_check.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::files {

inline constexpr std::size_t kHashStep = 262'144;  // bytes per read while hashing
inline constexpr std::size_t kHeadLimit = 4'096;   // read_handle_head reads at most this much

struct FileDigest {
  feed::Digest sha256{};
  std::uint64_t bytes = 0;
};

// Renames a file over another, replacing it, and returns once the rename has reached the disk
// (the file and both folders flushed). Never copies: a move across volumes fails.
[[nodiscard]] std::expected<void, std::error_code> move_replace(const std::filesystem::path& from,
                                                                const std::filesystem::path& to);

// Renames the open file behind the handle to the target (replacing it) inside the folder the
// handle was opened in, or the target's own folder, then flushes file and folder. The handle is
// closed either way. Fails with ESTALE when the name turns out to hold another file
// than the one read through the handle.
[[nodiscard]] std::expected<void, std::error_code> rename_by_handle(FileHandle handle,
                                                                    const std::filesystem::path& target);

// Opens the path for reading (a link is refused) and hashes it to its end in 256 KiB steps.
[[nodiscard]] std::expected<FileDigest, std::error_code> sha256_file(const std::filesystem::path& path);
// Hashes an open file from its position to its end; the position is left at the end.
[[nodiscard]] std::expected<FileDigest, std::error_code> sha256_handle(FileHandle& handle);

// At most the first 4096 bytes from the handle's position; the handle is then closed.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::error_code> read_handle_head(FileHandle handle);

// Opens an existing file for reading (a link or a folder is refused).
[[nodiscard]] std::expected<FileHandle, std::error_code> open_for_reading(const FileSpot& spot);
[[nodiscard]] std::expected<FileHandle, std::error_code> open_for_reading(const std::filesystem::path& path);

// Gives a file (never a link) the mode of a program, 0755: the starter program the overlay
// writes must be runnable here, where a ".exe" name alone runs nothing.
bool make_program_file(const std::filesystem::path& path);

// Opens an existing partial download for reading and writing, without creating it.
[[nodiscard]] std::expected<FileHandle, std::error_code> open_part_file(const FileSpot& spot);
[[nodiscard]] std::expected<FileHandle, std::error_code> open_part_file(const std::filesystem::path& path);

// Creates the file only if nothing is at its name (read and write).
[[nodiscard]] std::expected<FileHandle, std::error_code> create_part_file(const FileSpot& spot);

struct StagingFailure {
  enum class Kind { UnsafePath, Io };
  Kind kind = Kind::Io;
  LinkCheck reason = LinkCheck::Clear;  // for UnsafePath
  std::error_code error;
};

// Forgets the path in the staging registry, removes whatever file or link stands at the name (a
// real folder there is refused as an unsafe path and left alone), and creates a new empty file.
[[nodiscard]] std::expected<FileHandle, StagingFailure> recreate_part_file(const FileSpot& spot);
[[nodiscard]] std::expected<FileHandle, StagingFailure> recreate_part_file(const std::filesystem::path& path);

// Removes the name inside its folder (a file or a link, never a folder); a missing name counts as
// removed.
[[nodiscard]] std::expected<void, std::error_code> remove_file_at(const FileSpot& spot);

}  // namespace qlm::files
