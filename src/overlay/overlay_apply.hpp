#pragma once
// Puts a staged release into the game folder. A journal is written before the first game file is
// touched; each current file is moved aside to its ".qlmbak" sibling and each ".qlmnew" moved into
// place with renames that reach the disk; files the release dropped are moved aside; then the
// commit writes "applied.json", "ledger.json" and "backups.json" and removes "staged.json" and,
// last, "journal.json". A crash or failure after the journal write is finished or undone by
// resolve_journal.
#include <cstdint>
#include <expected>
#include <string>

#include "overlay/applied_record.hpp"
#include "overlay/apply_types.hpp"
#include "overlay/journal_record.hpp"
#include "overlay/ledger_record.hpp"
#include "overlay/release_records.hpp"

namespace qlm::overlay {

struct ApplyResult {
  Applied applied;  // as planned, without the stamps the written copy carries
  Ledger ledger;
};

// `folder_text` and `applied_at` go into the applied record unchanged. One apply at a time: the
// caller holds the game-files gate.
[[nodiscard]] std::expected<ApplyResult, ApplyError> apply_overlay_release(
    const ApplyContext& context, const Release& release, const std::string& folder_text, bool dlss_chosen,
    std::int64_t applied_at, const ApplyCallback& callback);

// Writes the journal's records in commit order and removes "staged.json" and "journal.json".
// Safe to repeat: a rolled-forward journal is committed again.
[[nodiscard]] std::expected<void, ApplyError> commit_apply(const ApplyContext& context,
                                                           const Journal& journal,
                                                           const ApplyCallback& callback);

}  // namespace qlm::overlay
