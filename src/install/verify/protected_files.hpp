#pragma once
// The proof that the game executable and the modification's runtime files are ordinary files
// reached without links, and their SHA-256 digests: the path inspection, the digest with an
// identity check before and after the read (a file changed while it was hashed is not cached),
// the presence check of the protected runtime files and the test-runtime detection.
//
// The play flow keeps the descriptors of the files it verified (verify_and_hold_protected_file)
// open until the game has started: the game then loads the very files that were hashed even if
// a name is swapped in between.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "platform/file_at.hpp"
#include "platform/unique_fd.hpp"

namespace qlm::install {

inline constexpr std::array<std::string_view, 2> kProtectedBinaries{"Ashveil.dll", "winmm.dll"};
inline constexpr std::string_view kTestRuntimeFlag = "ASHVEIL_TEST_RUNTIME.flag";
inline constexpr std::string_view kTestRuntimeMarker = "ASHVEIL_TEST_AIDS_BUILD_DO_NOT_PUBLISH";
inline constexpr std::size_t kProtectedCacheEntries = 512;

// What identifies an open file's content: its volume and file number, size and both change times.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
FileIdentity identity_of(const platform::EntryInfo& st);

// The path's own metadata after every folder above it was found to be no link:
// CORE_VERIFY_INSPECT_PATH, CORE_VERIFY_REPARSE_POINT (a link above), CORE_VERIFY_INSPECT_FILE,
// CORE_VERIFY_NOT_REGULAR (a link or a folder at the path).
[[nodiscard]] std::expected<platform::EntryInfo, app::CodedError> inspect_protected_path(
    const std::filesystem::path& path);

// The digest (64 lower-case hex digits), or an inspection code, CORE_VERIFY_READ_FILE or
// CORE_VERIFY_FILE_IDENTITY. With `use_cache`, an unchanged file answers from the cache.
[[nodiscard]] std::expected<std::string, app::CodedError> verify_protected_file(
    const std::filesystem::path& path, bool use_cache);

struct HeldProtectedFile {
  std::string sha256;
  platform::UniqueFd fd;  // the file that was hashed, open for reading
  std::filesystem::path path;
};
[[nodiscard]] std::expected<HeldProtectedFile, app::CodedError> verify_and_hold_protected_file(
    const std::filesystem::path& path);
// Whether the held file is still the one at its name (same volume and file number), reached
// without links: a program loads its libraries by name, so one swapped in after the hash would
// run unchecked. CORE_VERIFY_FILE_IDENTITY when the name leads elsewhere now.
[[nodiscard]] std::expected<void, app::CodedError> held_file_still_named(const HeldProtectedFile& held);

// Ashveil.dll and winmm.dll in the executable's folder are present, reached without links,
// regular and not empty; CORE_INSTALL_BINARIES_CORRUPT otherwise.
[[nodiscard]] std::expected<void, app::CodedError> check_runtime_binaries(
    const std::filesystem::path& binaries_folder);

// The folder holds the test runtime: its flag file and an Ashveil.dll that carries the marker.
bool detect_test_runtime(const std::filesystem::path& binaries_folder);

// Whether the flag file was removed.
bool remove_test_runtime_flag(const std::filesystem::path& binaries_folder);

// Forgets every cached digest and the test-runtime memo (tests).
void clear_protected_caches_for_tests();

}  // namespace qlm::install
