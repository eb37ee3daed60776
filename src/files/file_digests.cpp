/*
 * Answers what is at a path: its digest and trust, whether an entry exists, and whether two names
 * lead to one entry. The lookups turn a failure into false or an empty result, while removal hands
 * its error to the caller.
 */
#include "files/file_digests.hpp"

#include "files/file_ops.hpp"
#include "files/game_paths.hpp"
#include "files/link_check.hpp"
#include "platform/file_at.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::files {

FileProbe probe_file(const std::filesystem::path& path) {
  FileProbe out;
  const auto info = platform::entry_info(path);
  if (!info || info->kind != platform::EntryKind::file) return out;
  // One open serves both answers, so the file judged trusted is the file hashed.
  auto handle = open_for_reading(path);
  if (!handle) return out;
  out.trusted = is_trusted_regular_file(*handle);
  auto digest = sha256_handle(*handle);
  // Starts from a fresh probe, so trust found before a failed read is not reported without a
  // digest.
  if (!digest) return FileProbe{};
  out.sha256 = feed::hex_lower(digest->sha256);
  return out;
}

std::optional<std::string> file_sha256(const std::filesystem::path& path) { return probe_file(path).sha256; }

bool entry_exists(const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code overload answers false on a failed lookup instead of throwing.
  return std::filesystem::exists(path, ec);
}

bool file_present(const std::filesystem::path& path) {
  const auto info = platform::entry_info(path);
  return info && info->kind != platform::EntryKind::folder;
}

bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto x = platform::entry_info(a);
  const auto y = platform::entry_info(b);
  // Both lookups must succeed, so two missing paths do not count as the same entry.
  return x && y && x->id == y->id;
}

[[nodiscard]] std::expected<void, std::error_code> remove_game_file(const std::filesystem::path& path) {
  auto spot = spot_of_path(path);
  if (!spot) return std::unexpected(spot.error());
  return remove_file_at(*spot);
}

}  // namespace qlm::files
