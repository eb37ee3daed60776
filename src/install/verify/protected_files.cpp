/*
 * Hashes game files while making sure that the bytes read belong to the file the path names, and
 * checks the runtime files and the test-runtime marker. hash_verified is the core: it inspects the
 * path for links, opens the file, and compares the file's identity before and after reading.
 * verify_protected_file hands out just the digest, while verify_and_hold_protected_file also keeps
 * the file open so that held_file_still_named can later compare it with the path. Two process-wide
 * memories, each under its own mutex, save repeated reads.
 */
#include "install/verify/protected_files.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/plain_file.hpp"
#include "platform/sha256_stream.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadStep = 1'048'576;

app::CodedError bare(std::string_view code) { return app::CodedError{code}; }

app::CodedError logged(std::string_view code, const std::error_code& error) {
  return app::core_error_with_detail(code, {}, error);
}

// The digest holds only as long as the file's identity equals the stored one.
struct CacheEntry {
  FileIdentity identity;
  std::string sha256;
};

// Keyed by the path as the caller wrote it, so two spellings of one file have separate entries.
struct ProtectedHashCache {
  std::mutex mutex;
  std::map<std::filesystem::path::string_type, CacheEntry> entries;
};
ProtectedHashCache& hash_cache() {
  static ProtectedHashCache cache;
  return cache;
}

// Remembers one answer only, that of the last dll looked at; path is empty until there is one.
struct TestRuntimeMemo {
  std::mutex mutex;
  std::optional<std::filesystem::path> path;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  bool answer = false;
};
TestRuntimeMemo& test_runtime_memo() {
  static TestRuntimeMemo memo;
  return memo;
}

// Two digits a byte, high half first: 0xA7 gives index 10 and then 7, so "a7".
std::string hex_lower(const std::array<std::uint8_t, 32>& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (auto b : digest) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

// The descriptor stays open and goes along with the digest, so a caller can keep hold of the very
// file that was read.
struct Hashed {
  std::string sha256;
  FileIdentity identity;
  bool stable = false;  // the identity was the same after the read
  platform::UniqueFd fd;
};

// A file that changes during the read is still returned, with stable false and without a cache
// entry; callers that need certainty must test stable.
[[nodiscard]] std::expected<Hashed, app::CodedError> hash_verified(const fs::path& path, bool use_cache) {
  if (auto inspected = inspect_protected_path(path); !inspected) return std::unexpected(inspected.error());
  auto folder = platform::open_folder(path.parent_path());
  if (!folder) return std::unexpected(logged("CORE_VERIFY_READ_FILE", folder.error()));
  auto opened =
      platform::open_file_at(folder->get(), platform::path_utf8(path.filename()), platform::FileOpen::read);
  if (!opened) return std::unexpected(logged("CORE_VERIFY_READ_FILE", opened.error()));
  platform::UniqueFd fd = std::move(*opened);
  // Asked of the open descriptor, not of the path: the name may have come to mean another file
  // since the inspection, so the kind is tested again.
  const auto before = platform::entry_info(fd.get());
  if (!before || before->kind != platform::EntryKind::file)
    return std::unexpected(bare("CORE_VERIFY_FILE_IDENTITY"));
  const FileIdentity first = identity_of(*before);
  const auto key = path.native();
  if (use_cache) {
    // The lock covers the lookup only. Hashing runs without it, so a large file does not hold up
    // other threads, though two of them may hash the same file at once.
    std::lock_guard lock(hash_cache().mutex);
    if (auto found = hash_cache().entries.find(key);
        found != hash_cache().entries.end() && found->second.identity == first)
      return Hashed{found->second.sha256, first, true, std::move(fd)};
  }
  platform::Sha256Stream hash;
  std::vector<std::uint8_t> buffer(kReadStep);
  std::uint64_t offset = 0;
  for (;;) {
    const auto n = platform::read_at(fd.get(), buffer, offset);
    if (!n) return std::unexpected(logged("CORE_VERIFY_READ_FILE", n.error()));
    // Zero bytes means the end of the file. With full reads, 2,500,000 bytes come as 1,048,576,
    // 1,048,576 and 402,848, and then 0.
    if (*n == 0) break;
    hash.update(std::span(buffer.data(), *n));
    offset += *n;
  }
  Hashed out{hex_lower(hash.finish()), first, false, std::move(fd)};
  const auto after = platform::entry_info(out.fd.get());
  if (!after) return std::unexpected(bare("CORE_VERIFY_FILE_IDENTITY"));
  // A write during the read that alters the size or a time stamp makes the identities differ.
  out.stable = identity_of(*after) == first;
  if (out.stable) {
    std::lock_guard lock(hash_cache().mutex);
    auto& entries = hash_cache().entries;
    // A full cache is emptied as a whole rather than entry by entry; replacing the entry of a
    // known path does not trigger this.
    if (entries.size() >= kProtectedCacheEntries && !entries.contains(key)) entries.clear();
    entries[key] = CacheEntry{first, out.sha256};
  }
  return out;
}

}  // namespace

FileIdentity identity_of(const platform::EntryInfo& st) {
  return {st.id.volume, st.id.index, st.size, st.modified_ns, st.changed_ns};
}

// Refuses a path with a link anywhere on it. For /games/g/a.exe it looks at /games/g, /games and /
// and then at the file itself, which must be a regular file.
[[nodiscard]] std::expected<platform::EntryInfo, app::CodedError> inspect_protected_path(
    const fs::path& path) {
  fs::path absolute = path;
  // Made absolute first, so the folders above the current one are inspected as well.
  if (!absolute.is_absolute()) {
    std::error_code ec;
    const auto here = fs::current_path(ec);
    if (ec) return std::unexpected(app::core_error_with_detail("CORE_VERIFY_INSPECT_PATH", {}, ec));
    absolute = here / path;
  }
  for (fs::path ancestor = absolute.parent_path();; ancestor = ancestor.parent_path()) {
    if (!ancestor.empty()) {
      const auto st = platform::entry_info(ancestor);
      if (!st) return std::unexpected(logged("CORE_VERIFY_INSPECT_PATH", st.error()));
      if (st->kind == platform::EntryKind::link) return std::unexpected(bare("CORE_VERIFY_REPARSE_POINT"));
    }
    // Tested after the inspection, so the root itself is looked at before the loop ends.
    if (ancestor == ancestor.root_path() || ancestor.empty()) break;
  }
  const auto st = platform::entry_info(absolute);
  if (!st) return std::unexpected(logged("CORE_VERIFY_INSPECT_FILE", st.error()));
  if (st->kind != platform::EntryKind::file) return std::unexpected(bare("CORE_VERIFY_NOT_REGULAR"));
  return *st;
}

[[nodiscard]] std::expected<std::string, app::CodedError> verify_protected_file(const fs::path& path,
                                                                                bool use_cache) {
  auto hashed = hash_verified(path, use_cache);
  if (!hashed) return std::unexpected(hashed.error());
  return std::move(hashed->sha256);
}

[[nodiscard]] std::expected<HeldProtectedFile, app::CodedError> verify_and_hold_protected_file(
    const fs::path& path) {
  // The cache is bypassed: the digest has to come from the descriptor that is handed out.
  auto hashed = hash_verified(path, false);
  if (!hashed) return std::unexpected(hashed.error());
  // A file that changed while it was read is not the file that was hashed.
  if (!hashed->stable) return std::unexpected(bare("CORE_VERIFY_FILE_IDENTITY"));
  return HeldProtectedFile{std::move(hashed->sha256), std::move(hashed->fd), path};
}

[[nodiscard]] std::expected<void, app::CodedError> held_file_still_named(const HeldProtectedFile& held) {
  const auto named = inspect_protected_path(held.path);
  if (!named) return std::unexpected(named.error());
  const auto open = platform::entry_info(held.fd.get());
  if (!open) return std::unexpected(bare("CORE_VERIFY_FILE_IDENTITY"));
  const FileIdentity a = identity_of(*named), b = identity_of(*open);
  // Only volume and file index are compared. This tells whether the path still leads to the held
  // file, not whether its contents have changed since.
  if (a.device != b.device || a.inode != b.inode) return std::unexpected(bare("CORE_VERIFY_FILE_IDENTITY"));
  return {};
}

// A missing, linked, unreadable or empty file all give the same code. The contents are not hashed
// here.
[[nodiscard]] std::expected<void, app::CodedError> check_runtime_binaries(const fs::path& binaries_folder) {
  const auto corrupt = std::unexpected(bare("CORE_INSTALL_BINARIES_CORRUPT"));
  for (auto name : kProtectedBinaries) {
    const fs::path file = binaries_folder / platform::utf8_path(name);
    if (const auto st = platform::entry_info(file); !st && st.error() == std::errc::no_such_file_or_directory)
      return corrupt;
    auto inspected = inspect_protected_path(file);
    if (!inspected || inspected->size == 0) return corrupt;
  }
  return {};
}

bool detect_test_runtime(const fs::path& binaries_folder) {
  std::error_code ec;
  // Without the flag file the answer is false at once, and the dll is not touched.
  if (!fs::is_regular_file(binaries_folder / platform::utf8_path(kTestRuntimeFlag), ec)) return false;
  const fs::path dll = binaries_folder / "Ashveil.dll";
  const auto size = fs::file_size(dll, ec);
  if (ec) return false;
  const auto written = fs::last_write_time(dll, ec);
  if (ec) return false;
  const auto modified = static_cast<std::int64_t>(written.time_since_epoch().count());
  auto& memo = test_runtime_memo();
  {
    std::lock_guard lock(memo.mutex);
    // The same path, size and write time mean the dll need not be searched again.
    if (memo.path == dll && memo.size == size && memo.modified_ns == modified) return memo.answer;
  }
  bool answer = false;
  constexpr std::uint64_t kTestRuntimeLimit = 1ull << 31;
  // A dll that cannot be read within the limit of 2 GiB leaves the answer false.
  if (auto bytes = platform::read_plain_file(dll, kTestRuntimeLimit, platform::LastLink::follow)) {
    answer =
        bytes->size() >= kTestRuntimeMarker.size() && bytes->find(kTestRuntimeMarker) != std::string::npos;
  }
  std::lock_guard lock(memo.mutex);
  memo.path = dll;
  memo.size = size;
  memo.modified_ns = modified;
  memo.answer = answer;
  return answer;
}

bool remove_test_runtime_flag(const fs::path& binaries_folder) {
  std::error_code ec;
  // True only when a flag file was really removed; one that was not there gives false.
  return fs::remove(binaries_folder / platform::utf8_path(kTestRuntimeFlag), ec) && !ec;
}

void clear_protected_caches_for_tests() {
  {
    std::lock_guard lock(hash_cache().mutex);
    hash_cache().entries.clear();
  }
  // The first lock has been released by now, so the two mutexes are never held together. Clearing
  // the path is enough, since an empty path matches no dll.
  std::lock_guard lock(test_runtime_memo().mutex);
  test_runtime_memo().path.reset();
}

}  // namespace qlm::install
