#pragma once
// Finishing or undoing an apply that did not end, from "journal.json" and the files themselves;
// and deleting the ".qlmbak" copies that the last commit listed in "backups.json".
#include <expected>

#include "overlay/apply_types.hpp"

namespace qlm::overlay {

// Rolls forward when every journal file holds its new content or has an intact ".qlmnew", else
// rolls back from the ".qlmbak" copies. Every failure keeps the journal for the next attempt; the
// steps are safe to repeat. A damaged journal is set aside ("journal.json.bad"): RolledBack when
// the folder still holds every applied file as recorded, else NeedsRepair.
[[nodiscard]] std::expected<RecoverOutcome, ApplyError> resolve_journal(const ApplyContext& context);

// Deletes the listed copies (failures ignored) and removes "backups.json" in every case; whether
// that removal succeeded (a missing record counts as removed).
bool clear_backups(const ApplyContext& context);

}  // namespace qlm::overlay
