#include "install/verify/protected_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/sha256_stream.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadStep = 1'048'576;

app::CodedError bare(std::string_view code) { return app::CodedError{app::format_coded_error(code)}; }

app::CodedError logged(std::string_view code, int error) {
  return app::CodedError{app::core_error_with_detail(code, {}, std::error_code(error, std::generic_category()))};
}

struct CacheEntry {
  FileIdentity identity;
  std::string sha256;
};

struct ProtectedHashCache {
  std::mutex mutex;
  std::map<std::string, CacheEntry> entries;
};
ProtectedHashCache& hash_cache() {
  static ProtectedHashCache cache;
  return cache;
}

struct TestRuntimeMemo {
  std::mutex mutex;
  std::optional<std::string> path;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  bool answer = false;
};
TestRuntimeMemo& test_runtime_memo() {
  static TestRuntimeMemo memo;
  return memo;
}

std::int64_t ns_of(const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::string hex_lower(const std::array<std::uint8_t, 32>& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (auto b : digest) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

struct Hashed {
  std::string sha256;
  FileIdentity identity;
  bool stable = false;  // the identity was the same after the read
  platform::UniqueFd fd;
};

std::expected<Hashed, app::CodedError> hash_verified(const fs::path& path, bool use_cache) {
  if (auto inspected = inspect_protected_path(path); !inspected) return std::unexpected(inspected.error());
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::unexpected(logged("CORE_VERIFY_READ_FILE", errno));
  struct stat before {};
  if (::fstat(fd.get(), &before) != 0 || !S_ISREG(before.st_mode)) return std::unexpected(bare("CORE_VERIFY_FILE_IDENTITY"));
  const FileIdentity first = identity_of(before);
  const std::string key = path.string();
  if (use_cache) {
    std::lock_guard lock(hash_cache().mutex);
    if (auto found = hash_cache().entries.find(key); found != hash_cache().entries.end() && found->second.identity == first)
      return Hashed{found->second.sha256, first, true, std::move(fd)};
  }
  platform::Sha256Stream hash;
  std::vector<std::uint8_t> buffer(kReadStep);
  std::uint64_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd.get(), buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(logged("CORE_VERIFY_READ_FILE", errno));
    if (n == 0) break;
    hash.update(std::span(buffer.data(), static_cast<std::size_t>(n)));
    offset += static_cast<std::uint64_t>(n);
  }
  Hashed out{hex_lower(hash.finish()), first, false, std::move(fd)};
  struct stat after {};
  if (::fstat(out.fd.get(), &after) != 0) return std::unexpected(bare("CORE_VERIFY_FILE_IDENTITY"));
  out.stable = identity_of(after) == first;
  if (out.stable) {
    std::lock_guard lock(hash_cache().mutex);
    auto& entries = hash_cache().entries;
    if (entries.size() >= kProtectedCacheEntries && !entries.contains(key)) entries.clear();
    entries[key] = CacheEntry{first, out.sha256};
  }
  return out;
}

}  // namespace

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size), ns_of(st.st_mtim), ns_of(st.st_ctim)};
}

std::expected<struct stat, app::CodedError> inspect_protected_path(const fs::path& path) {
  fs::path absolute = path;
  if (!absolute.is_absolute()) {
    std::error_code ec;
    const auto here = fs::current_path(ec);
    if (ec) return std::unexpected(app::CodedError{app::core_error_with_detail("CORE_VERIFY_INSPECT_PATH", {}, ec)});
    absolute = here / path;
  }
  for (fs::path ancestor = absolute.parent_path();; ancestor = ancestor.parent_path()) {
    if (!ancestor.empty()) {
      struct stat st {};
      if (::lstat(ancestor.c_str(), &st) != 0) return std::unexpected(logged("CORE_VERIFY_INSPECT_PATH", errno));
      if (S_ISLNK(st.st_mode)) return std::unexpected(bare("CORE_VERIFY_REPARSE_POINT"));
    }
    if (ancestor == ancestor.root_path() || ancestor.empty()) break;
  }
  struct stat st {};
  if (::lstat(absolute.c_str(), &st) != 0) return std::unexpected(logged("CORE_VERIFY_INSPECT_FILE", errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(bare("CORE_VERIFY_NOT_REGULAR"));
  return st;
}

std::expected<std::string, app::CodedError> verify_protected_file(const fs::path& path, bool use_cache) {
  auto hashed = hash_verified(path, use_cache);
  if (!hashed) return std::unexpected(hashed.error());
  return std::move(hashed->sha256);
}

std::expected<HeldProtectedFile, app::CodedError> verify_and_hold_protected_file(const fs::path& path) {
  auto hashed = hash_verified(path, false);
  if (!hashed) return std::unexpected(hashed.error());
  // A file that changed while it was read is not the file that was hashed.
  if (!hashed->stable) return std::unexpected(bare("CORE_VERIFY_FILE_IDENTITY"));
  return HeldProtectedFile{std::move(hashed->sha256), std::move(hashed->fd)};
}

std::expected<void, app::CodedError> check_runtime_binaries(const fs::path& binaries_folder) {
  const auto corrupt = std::unexpected(bare("CORE_INSTALL_BINARIES_CORRUPT"));
  for (auto name : kProtectedBinaries) {
    const fs::path file = binaries_folder / std::string(name);
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT) return corrupt;
    auto inspected = inspect_protected_path(file);
    if (!inspected || inspected->st_size == 0) return corrupt;
  }
  return {};
}

bool detect_test_runtime(const fs::path& binaries_folder) {
  std::error_code ec;
  if (!fs::is_regular_file(binaries_folder / std::string(kTestRuntimeFlag), ec)) return false;
  const fs::path dll = binaries_folder / "Ashveil.dll";
  struct stat st {};
  if (::stat(dll.c_str(), &st) != 0) return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const auto modified = ns_of(st.st_mtim);
  auto& memo = test_runtime_memo();
  {
    std::lock_guard lock(memo.mutex);
    if (memo.path == dll.string() && memo.size == size && memo.modified_ns == modified) return memo.answer;
  }
  bool answer = false;
  if (platform::UniqueFd fd(::open(dll.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)); fd) {
    std::string bytes;
    std::vector<char> buffer(kReadStep);
    bool failed = false;
    for (;;) {
      const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failed = true;
        break;
      }
      if (n == 0) break;
      bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    answer = !failed && bytes.size() >= kTestRuntimeMarker.size() && bytes.find(kTestRuntimeMarker) != std::string::npos;
  }
  std::lock_guard lock(memo.mutex);
  memo.path = dll.string();
  memo.size = size;
  memo.modified_ns = modified;
  memo.answer = answer;
  return answer;
}

bool remove_test_runtime_flag(const fs::path& binaries_folder) {
  return ::unlink((binaries_folder / std::string(kTestRuntimeFlag)).c_str()) == 0;
}

void clear_protected_caches_for_tests() {
  {
    std::lock_guard lock(hash_cache().mutex);
    hash_cache().entries.clear();
  }
  std::lock_guard lock(test_runtime_memo().mutex);
  test_runtime_memo().path.reset();
}

}  // namespace qlm::install
