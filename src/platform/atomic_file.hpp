#pragma once
// Writes a file through a temporary sibling of its own (TARGET.tmp.XXXXXX, unique to the write,
// owner-only, held locked until its name is gone) flushed to disk and renamed over the target,
// then makes the rename durable; a reader sees the old content or the new, never a part, and
// writers of one target at once (threads or processes) never take each other's temporary. On
// failure the temporary is removed. Before each write the leftovers of writes cut short
// (clear_leftover_temporaries) are cleared.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qlm::platform {

// Which step failed: writing the temporary sibling, or renaming it over the target.
enum class AtomicWriteStage { write, commit };
struct AtomicWriteError {
  AtomicWriteStage stage = AtomicWriteStage::write;
  std::string message;  // names the file and the system's error text
  // The caller's temporary name was taken already (write_file_atomically_through).
  bool temporary_taken = false;
};

[[nodiscard]] std::expected<void, AtomicWriteError> write_file_atomically_staged(
    const std::filesystem::path& target, std::string_view bytes);
// The same through a temporary of the caller's naming, which must be new (creating it fails when
// the name is taken): for files that writers of several processes may replace at once.
[[nodiscard]] std::expected<void, AtomicWriteError> write_file_atomically_through(
    const std::filesystem::path& target, const std::filesystem::path& temporary, std::string_view bytes);
[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                                     std::string_view bytes);

// Removes what writes of the target cut short left beside it (TARGET.tmp, TARGET.tmp.SUFFIX):
// a link or other non-file there itself, never what it leads to; a file only when no live writer
// holds it (on Linux its lock, on Windows its open handle) and it is not an empty one just made.
// A folder of that name is left alone.
void clear_leftover_temporaries(const std::filesystem::path& target);

// The commit step alone, for writers that make their temporary themselves (its permissions, a
// check before the replace): moves the written, flushed and closed temporary over the target and
// makes the rename durable. On Windows a program that holds the target open without delete
// sharing is waited out, up to two seconds. The temporary stays on failure.
[[nodiscard]] std::expected<void, std::error_code> replace_with_temporary(
    const std::filesystem::path& temporary, const std::filesystem::path& target);

}  // namespace qlm::platform
