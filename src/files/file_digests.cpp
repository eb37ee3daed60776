#include "files/file_digests.hpp"

#include <sys/stat.h>

#include "files/file_ops.hpp"
#include "files/game_paths.hpp"
#include "files/link_check.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::files {

FileProbe probe_file(const std::filesystem::path& path) {
  FileProbe out;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return out;
  // One open serves both answers, so the file judged trusted is the file hashed.
  auto handle = open_for_reading(path);
  if (!handle) return out;
  out.trusted = is_trusted_regular_file(*handle);
  auto digest = sha256_handle(*handle);
  if (!digest) return FileProbe{};
  out.sha256 = feed::hex_lower(digest->sha256);
  return out;
}

std::optional<std::string> file_sha256(const std::filesystem::path& path) { return probe_file(path).sha256; }

bool entry_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool file_present(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat x {}, y {};
  return ::lstat(a.c_str(), &x) == 0 && ::lstat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::expected<void, std::error_code> remove_game_file(const std::filesystem::path& path) {
  auto spot = spot_of_path(path);
  if (!spot) return std::unexpected(spot.error());
  return remove_file_at(*spot);
}

}  // namespace qlm::files
