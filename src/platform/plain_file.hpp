#pragma once
// Small files read or appended whole: state files, records and logs. A file is opened once and
// checked through what was opened, so a name swapped after a check changes nothing.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qlm::platform {

enum class LastLink { refuse, follow };

// The bytes of a plain file of at most `limit` bytes. Errors, as std::errc values:
// no_such_file_or_directory; too_many_symbolic_link_levels when the name itself is a link (on
// Windows any reparse point) and `links` refuses it; invalid_argument for a folder or any other
// kind of file (a pipe is never waited on); file_too_large over the limit, also when the file
// grew while it was read; else the system's error.
[[nodiscard]] std::expected<std::string, std::error_code> read_plain_file(const std::filesystem::path& path,
                                                                          std::uint64_t limit,
                                                                          LastLink links = LastLink::refuse);

// Appends the bytes in one write to a file, creating it when missing (only the owner may read a
// new file when `owner_only`, else everyone may); a link at its name is refused or followed.
[[nodiscard]] std::expected<void, std::error_code> append_plain_file(const std::filesystem::path& path,
                                                                     std::string_view bytes, bool owner_only,
                                                                     LastLink links = LastLink::refuse);

// Makes a new folder only this user may enter (an existing one is an error: file_exists).
[[nodiscard]] std::expected<void, std::error_code> create_private_folder(const std::filesystem::path& path);

// Writes the bytes to a new file that only this user may read (an existing name, a link
// included, is an error: file_exists) and flushes it to the disk.
[[nodiscard]] std::expected<void, std::error_code> write_new_private_file(const std::filesystem::path& path,
                                                                          std::string_view bytes);

}  // namespace qlm::platform
