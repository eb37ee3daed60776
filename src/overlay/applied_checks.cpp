/*
 * Compares the game folder with the overlay's records without changing it. One check walks the
 * applied files and returns either open handles to the hashed ones or the paths that failed; the
 * other lists two folders and counts the files that no record explains. Both compare names through
 * same_game_path.
 */
#include "overlay/applied_checks.hpp"

#include <algorithm>
#include <array>

#include "text/utf8.hpp"
#include "files/file_ops.hpp"
#include "files/game_paths.hpp"
#include "files/link_check.hpp"
#include "overlay/game_path_case.hpp"
#include "overlay/pak_stamp.hpp"
#include "platform/file_at.hpp"
#include "platform/utf8_path.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::overlay {
namespace {

// The size test must come first: with a name shorter than the tail, the subtraction would wrap and
// substr would throw.
bool ends_with_ignoring_case(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && same_game_path(text.substr(text.size() - tail.size()), tail);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && same_game_path(text.substr(0, head.size()), head);
}

// Call only for a file whose record has a stamp. Kind and size are compared first, so a pak of
// another size is rejected before its stamp is taken.
bool pak_matches(const std::filesystem::path& path, const AppliedFile& file) {
  const auto info = platform::entry_info(path);
  if (!info || info->kind != platform::EntryKind::file || info->size != file.size) return false;
  return pak_stamp(path) == file.stamp;
}

// The open file when it is a trusted regular file of the recorded size and digest.
std::optional<files::FileHandle> hashed_match(const std::filesystem::path& path, const AppliedFile& file) {
  // Trust, size and digest are all judged on this one handle, which is also what the caller gets,
  // so the result describes the opened file even if the path is replaced meanwhile.
  auto held = files::open_for_reading(path);
  if (!held || !files::is_trusted_regular_file(*held)) return std::nullopt;
  auto digest = files::sha256_handle(*held);
  if (!digest || digest->bytes != file.size || feed::hex_lower(digest->sha256) != file.sha256)
    return std::nullopt;
  return std::move(*held);
}

}  // namespace

AppliedCheck check_applied_files(const std::filesystem::path& game_folder, const Applied& applied) {
  AppliedFilesHeld held;
  AppliedFilesFailed failed;
  for (const auto& file : applied.files) {
    auto path = files::checked_game_file_path(game_folder, file.path);
    // The link check runs only on a path that passed the first check. An unsafe pak skips the
    // stamp branch too and fails below without being opened.
    const bool safe = path && files::check_no_links(game_folder, file.path) == files::LinkCheck::Clear;
    if (safe && file.role == "CONTENT_PAK" && file.stamp) {
      if (!pak_matches(*path, file)) failed.paths.push_back(file.path);
      continue;
    }
    std::optional<files::FileHandle> open = safe ? hashed_match(*path, file) : std::nullopt;
    if (!open) {
      failed.paths.push_back(file.path);
      continue;
    }
    // Stamped paks add no handle, so indexes here do not line up with `applied.files`.
    held.files.push_back(std::move(*open));
  }
  // One failure decides the result: if the second of three hashed files fails, the caller gets
  // that one path and no handles. An empty record passes with an empty list.
  if (!failed.paths.empty()) return failed;  // the held files close here
  return held;
}

std::uint64_t count_foreign_files(const std::filesystem::path& game_folder, const Release& release,
                                  const Ledger& ledger) {
  struct Rule {
    std::string_view folder;
    std::string_view prefix;
    std::string_view suffix;
  };
  // The first rule takes "zzz_ashveil_a.pak" but not "other.pak"; the empty prefix of the second
  // leaves the suffix alone to decide.
  static constexpr std::array<Rule, 2> kRules{
      {{"Morrow/Content/Paks", "zzz_ashveil_", ".pak"}, {"Morrow/Binaries/Win64", "", ".dll"}}};
  std::uint64_t count = 0;
  for (const auto& rule : kRules) {
    const std::filesystem::path folder = game_folder / platform::utf8_path(rule.folder);
    auto opened = platform::open_folder(folder);
    // A folder that cannot be opened or listed adds nothing, so a count of zero may also mean it
    // was absent.
    if (!opened) continue;
    auto listed = platform::list_folder(opened->get());
    if (!listed) continue;
    for (const auto& entry : *listed) {
      const std::string_view name = entry.name;
      if (text::utf8::count(name) == static_cast<std::size_t>(-1)) continue;
      if (!starts_with_ignoring_case(name, rule.prefix) || !ends_with_ignoring_case(name, rule.suffix))
        continue;
      const std::string relative = std::string(rule.folder) + "/" + std::string(name);
      if (feed::is_protected_path(relative)) continue;
      const auto same = [&](std::string_view p) { return same_game_path(p, relative); };
      if (std::any_of(release.files.begin(), release.files.end(),
                      [&](const PlanFile& f) { return same(f.path); }))
        continue;
      if (std::any_of(ledger.files.begin(), ledger.files.end(),
                      [&](const LedgerEntry& e) { return same(e.path); }))
        continue;
      ++count;
    }
  }
  return count;
}

}  // namespace qlm::overlay
