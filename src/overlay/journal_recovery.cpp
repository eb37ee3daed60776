#include "overlay/journal_recovery.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "app/json_record_file.hpp"
#include "app/log_writer.hpp"
#include "files/file_digests.hpp"
#include "files/file_ops.hpp"
#include "files/game_paths.hpp"
#include "files/link_check.hpp"
#include "overlay/applied_checks.hpp"
#include "overlay/applied_reads.hpp"
#include "overlay/journal_record.hpp"
#include "overlay/overlay_apply.hpp"
#include "overlay/release_file_rules.hpp"
#include "overlay/release_files.hpp"
#include "overlay/release_records.hpp"
#include "overlay/state_folder.hpp"

namespace qlm::overlay {
namespace {

// Which journal files already hold their new content; none when some file has neither that nor an
// intact staged copy (the apply cannot be completed). Removals play no part in the decision.
[[nodiscard]] std::expected<std::optional<std::vector<bool>>, ApplyError> placed_files(
    const ApplyContext& context, const Journal& journal) {
  std::vector<bool> placed;
  bool complete = true;
  for (const auto& f : journal.files) {
    auto path = files::checked_game_file_path(context.game_folder, f.path);
    if (!path) return std::unexpected(ApplyError::UnsafePath);
    const bool done = files::file_sha256(*path) == f.staged_sha256;
    placed.push_back(done);
    if (!done && files::file_sha256(files::path_with_suffix(*path, files::kNewSuffix)) != f.staged_sha256)
      complete = false;
  }
  if (!complete) return std::nullopt;
  return placed;
}

[[nodiscard]] std::expected<RecoverOutcome, ApplyError> roll_forward(const ApplyContext& context,
                                                                     const Journal& journal,
                                                                     const std::vector<bool>& placed) {
  for (std::size_t i = 0; i < journal.files.size(); ++i) {
    const auto& f = journal.files[i];
    auto path = safe_game_path(context, f.path);
    if (!path) return std::unexpected(path.error());
    if (placed[i]) continue;
    // A file moved aside before the crash is absent now and gets no second backup.
    if (files::entry_exists(*path) &&
        !files::move_replace(*path, files::path_with_suffix(*path, files::kBakSuffix)))
      return std::unexpected(ApplyError::Move);
    if (!files::move_replace(files::path_with_suffix(*path, files::kNewSuffix), *path))
      return std::unexpected(ApplyError::Move);
  }
  for (const auto& r : journal.removals) {
    auto path = safe_game_path(context, r.path);
    if (!path) return std::unexpected(path.error());
    if (files::file_sha256(*path) == r.sha256 &&
        !files::move_replace(*path, files::path_with_suffix(*path, files::kBakSuffix)))
      return std::unexpected(ApplyError::Move);
  }
  auto committed = commit_apply(context, journal, {});
  if (!committed) return std::unexpected(committed.error());
  return RecoverOutcome::RolledForward;
}

[[nodiscard]] std::expected<RecoverOutcome, ApplyError> roll_back(const ApplyContext& context,
                                                                  const app::JsonFileStore& store,
                                                                  const Journal& journal) {
  bool incomplete = false;
  for (const auto& f : journal.files) {
    auto path = safe_game_path(context, f.path);
    if (!path) return std::unexpected(path.error());
    const auto current = files::file_sha256(*path);
    if (!f.prior_sha256) {
      // Only a file that provably holds what the apply put there is deleted.
      if (current == f.staged_sha256 && !files::remove_game_file(*path))
        return std::unexpected(ApplyError::Move);
      continue;
    }
    if (current == f.prior_sha256) continue;
    const auto backup = files::path_with_suffix(*path, files::kBakSuffix);
    if (files::file_sha256(backup) == f.prior_sha256) {
      if (!files::move_replace(backup, *path)) return std::unexpected(ApplyError::Move);
    } else {
      incomplete = true;
    }
  }
  for (const auto& r : journal.removals) {
    auto path = safe_game_path(context, r.path);
    if (!path) return std::unexpected(path.error());
    if (files::entry_exists(*path)) continue;
    const auto backup = files::path_with_suffix(*path, files::kBakSuffix);
    if (files::file_sha256(backup) == r.sha256) {
      if (!files::move_replace(backup, *path)) return std::unexpected(ApplyError::Move);
    } else {
      incomplete = true;
    }
  }
  // The ".qlmnew" copies stay; the next download of the same file reuses or deletes them.
  if (!app::remove_json_file(store, kJournalFile)) return std::unexpected(ApplyError::StateFile);
  return incomplete ? RecoverOutcome::NeedsRepair : RecoverOutcome::RolledBack;
}

// The interrupted apply of a set-aside journal may have moved files to their ".qlmbak" siblings,
// and no commit will list them. The paths it can have backed up are those of the applied record,
// the ledger and the staged release; each whose copy is there joins "backups.json", so the next
// clean-up deletes it. A record that cannot be written leaves the copies as they were.
void list_leftover_backups(const ApplyContext& context, const app::JsonFileStore& store,
                           const std::optional<Applied>& applied) {
  std::vector<std::string> candidates;
  Backups backups;
  if (auto earlier = app::read_json_file<Backups>(store, kBackupsFile); earlier && *earlier)
    backups = **earlier;
  candidates = backups.paths;
  if (applied) {
    backups.sequence = std::max(backups.sequence, applied->sequence);
    for (const auto& f : applied->files) candidates.push_back(f.path);
  }
  if (auto ledger = app::read_json_file<Ledger>(store, kLedgerFile); ledger && *ledger)
    for (const auto& e : (*ledger)->files) candidates.push_back(e.path);
  if (auto staged = app::read_json_file<Staged>(store, kStagedFile); staged && *staged) {
    const auto channel = feed::channel_code((*staged)->channel);
    if (auto release = read_latest_release(store, channel);
        release && release->sequence == (*staged)->sequence)
      for (const auto& f : release->files) candidates.push_back(f.path);
  }
  std::vector<std::string> listed;
  for (const auto& p : candidates) {
    auto path = safe_game_path(context, p);
    if (path && files::file_present(files::path_with_suffix(*path, files::kBakSuffix))) listed.push_back(p);
  }
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  if (listed == backups.paths) return;
  backups.paths = std::move(listed);
  if (!app::write_json_file(store, kBackupsFile, backups))
    app::launcher_log("recover: backups.json could not be written; the interrupted apply's backups stay");
}

// A journal that is not the record (cut short, edited, not a file) can never be resolved, and
// kept in place it would hold every later apply back. It is set aside; what the folder holds is
// then judged by the applied record alone: every applied file as recorded means the folder is the
// applied release (the interrupted apply left at most staged copies); anything else needs a
// repair, which the update job makes from the release.
[[nodiscard]] std::expected<RecoverOutcome, ApplyError> recover_without_journal(
    const ApplyContext& context, const app::JsonFileStore& store) {
  if (!store.set_aside(kJournalFile)) return std::unexpected(ApplyError::StateFile);
  app::launcher_log("recover: journal.json is damaged; set aside as journal.json.bad");
  const auto applied = read_applied_for_folder(store, context.game_folder);
  list_leftover_backups(context, store, applied);
  if (!applied) return RecoverOutcome::NeedsRepair;
  const auto checked = check_applied_files(context.game_folder, *applied);
  return std::holds_alternative<AppliedFilesHeld>(checked) ? RecoverOutcome::RolledBack
                                                           : RecoverOutcome::NeedsRepair;
}

}  // namespace

[[nodiscard]] std::expected<RecoverOutcome, ApplyError> resolve_journal(const ApplyContext& context) {
  const app::JsonFileStore store(context.state_folder);
  auto read = app::read_json_file<Journal>(store, kJournalFile);
  if (!read && read.error() == app::StoreError::invalid) return recover_without_journal(context, store);
  // One that cannot be read now (the disk, the rights) stays for the next attempt.
  if (!read) return std::unexpected(ApplyError::StateFile);
  if (!*read) return RecoverOutcome::Nothing;
  const Journal& journal = **read;
  auto placed = placed_files(context, journal);
  if (!placed) return std::unexpected(placed.error());
  if (*placed) return roll_forward(context, journal, **placed);
  return roll_back(context, store, journal);
}

bool clear_backups(const ApplyContext& context) {
  const app::JsonFileStore store(context.state_folder);
  if (auto read = app::read_json_file<Backups>(store, kBackupsFile); read && *read) {
    for (const auto& p : (*read)->paths) {
      auto path = safe_game_path(context, p);
      if (path) (void)files::remove_game_file(files::path_with_suffix(*path, files::kBakSuffix));
    }
  }
  return app::remove_json_file(store, kBackupsFile).has_value();
}

}  // namespace qlm::overlay
