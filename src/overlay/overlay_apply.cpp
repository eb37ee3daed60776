#include "overlay/overlay_apply.hpp"

#include <algorithm>

#include "app/json_record_file.hpp"
#include "files/file_digests.hpp"
#include "files/file_ops.hpp"
#include "files/game_paths.hpp"
#include "files/link_check.hpp"
#include "overlay/game_path_case.hpp"
#include "overlay/journal_recovery.hpp"
#include "overlay/pak_stamp.hpp"
#include "overlay/release_file_rules.hpp"
#include "overlay/state_folder.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::overlay {
namespace {

using Kind = ApplyEvent::Kind;

// Removes every entry of the path and appends the new one, so the list keeps the order of the
// last writes.
void set_ledger_entry(Ledger& ledger, const std::string& path, const std::string& sha256) {
  std::erase_if(ledger.files, [&](const LedgerEntry& e) { return same_game_path(e.path, path); });
  ledger.files.push_back(LedgerEntry{path, sha256});
}

bool ledger_has(const Ledger& ledger, std::string_view path) {
  return std::any_of(ledger.files.begin(), ledger.files.end(),
                     [&](const LedgerEntry& e) { return same_game_path(e.path, path); });
}

bool in_release(const Release& release, std::string_view path) {
  return std::any_of(release.files.begin(), release.files.end(),
                     [&](const PlanFile& f) { return same_game_path(f.path, path); });
}

// The applied file that a ledger path names in other letter case: the release renamed it in case
// only. The folder here tells names apart by case, so its old spelling is a file of its own that
// the apply must move aside, unless both spellings lead to the one entry (a file system that
// ignores case), which the release keeps.
bool old_case_of_applied(const ApplyContext& context, const Applied& applied,
                         const std::filesystem::path& old_path, std::string_view old_spelling) {
  for (const auto& f : applied.files) {
    if (f.path == old_spelling || !same_game_path(f.path, old_spelling)) continue;
    auto renamed = safe_game_path(context, f.path);
    return renamed && !files::same_entry(old_path, *renamed);
  }
  return false;
}

// Whether the removal's path is still a file of its own, not one of the applied files under
// another spelling.
bool removal_is_apart(const ApplyContext& context, const Applied& applied, const std::filesystem::path& path,
                      std::string_view spelling) {
  for (const auto& f : applied.files) {
    if (!same_game_path(f.path, spelling)) continue;
    auto kept = safe_game_path(context, f.path);
    if (!kept || files::same_entry(path, *kept)) return false;
  }
  return true;
}

AppliedFile applied_file_of(const PlanFile& f) {
  return AppliedFile{f.path, f.role, f.group, f.size, f.sha256, {}};
}

// The paths whose ".qlmbak" this journal's apply made, in byte order, each once; plus those of an
// earlier record whose copies are still there, so no copy is ever left unlisted.
std::vector<std::string> backup_paths(const ApplyContext& context, const app::JsonFileStore& store,
                                      const Journal& journal) {
  std::vector<std::string> paths;
  for (const auto& f : journal.files)
    if (f.prior_sha256) paths.push_back(f.path);
  for (const auto& r : journal.removals) paths.push_back(r.path);
  if (auto earlier = app::read_json_file<Backups>(store, kBackupsFile); earlier && *earlier) {
    for (const auto& p : (*earlier)->paths) {
      auto path = safe_game_path(context, p);
      if (path && files::file_present(files::path_with_suffix(*path, files::kBakSuffix))) paths.push_back(p);
    }
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

}  // namespace

[[nodiscard]] std::expected<void, ApplyError> commit_apply(const ApplyContext& context,
                                                           const Journal& journal,
                                                           const ApplyCallback& callback) {
  const app::JsonFileStore store(context.state_folder);
  auto stop = [&](Kind kind) { return callback && callback(ApplyEvent{kind, 0}); };

  Applied applied = journal.applied;
  for (auto& f : applied.files) {
    f.stamp.reset();
    if (f.role != "CONTENT_PAK") continue;
    if (auto path = files::checked_game_file_path(context.game_folder, f.path)) f.stamp = pak_stamp(*path);
  }
  if (!app::write_json_file(store, kAppliedFile, applied)) return std::unexpected(ApplyError::StateFile);
  if (stop(Kind::AppliedWritten)) return std::unexpected(ApplyError::Stopped);
  if (!app::write_json_file(store, kLedgerFile, journal.ledger))
    return std::unexpected(ApplyError::StateFile);
  if (stop(Kind::LedgerWritten)) return std::unexpected(ApplyError::Stopped);
  const Backups backups{1, journal.sequence, backup_paths(context, store, journal)};
  if (!app::write_json_file(store, kBackupsFile, backups)) return std::unexpected(ApplyError::StateFile);
  if (stop(Kind::BackupsWritten)) return std::unexpected(ApplyError::Stopped);
  (void)app::remove_json_file(store, kStagedFile);
  // The point of no return: until the journal is gone a recovery can roll forward and commit again.
  if (!app::remove_json_file(store, kJournalFile)) return std::unexpected(ApplyError::StateFile);
  return {};
}

[[nodiscard]] std::expected<ApplyResult, ApplyError> apply_overlay_release(
    const ApplyContext& context, const Release& release, const std::string& folder_text, bool dlss_chosen,
    std::int64_t applied_at, const ApplyCallback& callback) {
  const app::JsonFileStore store(context.state_folder);
  if (app::json_file_exists(store, kJournalFile)) return std::unexpected(ApplyError::JournalPresent);
  auto old_read = app::read_json_file<Ledger>(store, kLedgerFile);
  if (!old_read) return std::unexpected(ApplyError::StateFile);
  const Ledger old_ledger = old_read->value_or(Ledger{});
  Ledger ledger = old_ledger;
  ledger.version = 1;

  Journal journal;
  journal.sequence = release.sequence;
  Applied& applied = journal.applied;
  applied = Applied{1,
                    folder_text,
                    release.channel,
                    release.sequence,
                    release.minimum_sequence,
                    release.release_version,
                    release.content_digest,
                    applied_at,
                    {}};

  for (const auto& file : release.files) {
    auto decision = decide_release_file(context, file, dlss_chosen);
    if (!decision) return std::unexpected(decision.error());
    if (decision->state == FileState::LeftOut) continue;
    if (decision->state == FileState::Unchanged) {
      applied.files.push_back(applied_file_of(file));
      // A file that was right before the overlay ever wrote it stays out of the ledger.
      if (ledger_has(old_ledger, file.path)) set_ledger_entry(ledger, file.path, file.sha256);
      continue;
    }
    if (!feed::parse_hex32_lower(file.sha256)) return std::unexpected(ApplyError::StagedFile);
    const auto staged = files::file_sha256(files::path_with_suffix(decision->path, files::kNewSuffix));
    if (!staged || *staged != file.sha256) return std::unexpected(ApplyError::StagedFile);
    if (file.role == "STARTER" &&
        !files::make_program_file(files::path_with_suffix(decision->path, files::kNewSuffix)))
      return std::unexpected(ApplyError::StagedFile);
    journal.files.push_back(JournalFile{file.path, file.sha256, decision->current});
    applied.files.push_back(applied_file_of(file));
    set_ledger_entry(ledger, file.path, file.sha256);
  }

  // Files the overlay wrote that the release no longer lists: moved aside only while they still
  // hold what the overlay wrote; a file the player changed stays, and so does its entry.
  for (const auto& entry : old_ledger.files) {
    auto path = safe_game_path(context, entry.path);
    if (in_release(release, entry.path) &&
        !(path && old_case_of_applied(context, applied, *path, entry.path)))
      continue;
    if (!path) continue;
    const auto current = files::file_sha256(*path);
    if (current && *current != entry.sha256) continue;
    if (current) journal.removals.push_back(entry);
    auto it = std::find(ledger.files.begin(), ledger.files.end(), entry);
    if (it != ledger.files.end()) ledger.files.erase(it);
  }
  journal.ledger = ledger;

  ApplyResult result{applied, ledger};
  auto stop = [&](Kind kind, std::size_t index) { return callback && callback(ApplyEvent{kind, index}); };

  if (journal.files.empty() && journal.removals.empty()) {
    // Nothing moves, but the backups of the last apply still go before backups.json is rewritten,
    // so none of them is left unlisted.
    (void)clear_backups(context);
    auto committed = commit_apply(context, journal, callback);
    if (!committed) return std::unexpected(committed.error());
    return result;
  }

  (void)clear_backups(context);
  if (!app::write_json_file(store, kJournalFile, journal)) return std::unexpected(ApplyError::StateFile);
  if (stop(Kind::JournalWritten, 0)) return std::unexpected(ApplyError::Stopped);

  for (std::size_t i = 0; i < journal.files.size(); ++i) {
    const auto& f = journal.files[i];
    auto path = safe_game_path(context, f.path);
    if (!path) return std::unexpected(path.error());
    if (f.prior_sha256 && files::entry_exists(*path)) {
      if (!files::move_replace(*path, files::path_with_suffix(*path, files::kBakSuffix)))
        return std::unexpected(ApplyError::Move);
    }
    if (stop(Kind::BackedUp, i)) return std::unexpected(ApplyError::Stopped);
    if (!files::move_replace(files::path_with_suffix(*path, files::kNewSuffix), *path))
      return std::unexpected(ApplyError::Move);
    if (stop(Kind::Placed, i)) return std::unexpected(ApplyError::Stopped);
  }
  for (std::size_t i = 0; i < journal.removals.size(); ++i) {
    const auto& r = journal.removals[i];
    auto path = safe_game_path(context, r.path);
    if (!path) return std::unexpected(path.error());
    if (files::file_sha256(*path) == r.sha256 && removal_is_apart(context, applied, *path, r.path)) {
      if (!files::move_replace(*path, files::path_with_suffix(*path, files::kBakSuffix)))
        return std::unexpected(ApplyError::Move);
    }
    if (stop(Kind::Removed, i)) return std::unexpected(ApplyError::Stopped);
  }
  auto committed = commit_apply(context, journal, callback);
  if (!committed) return std::unexpected(committed.error());
  return result;
}

}  // namespace qlm::overlay
