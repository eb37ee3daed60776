/*
 * Names fix outcomes, runs the repair as a plan followed by a write, and formats the resulting
 * counts as one log line.
 */
#include <string>

#include "platform/folder_fix.hpp"

namespace qlm::platform {

std::string_view fix_outcome_text(FixOutcomeKind kind) noexcept {
  switch (kind) {
    case FixOutcomeKind::refused_other_writer:
      return "refused-other-writer";
    case FixOutcomeKind::refused_unsupported_entry:
      return "refused-unsupported-entry";
    case FixOutcomeKind::refused_live_owner:
      return "refused-live-owner";
    case FixOutcomeKind::needs_admin:
      return "needs-admin";
    case FixOutcomeKind::elevated:
      return "elevated";
    case FixOutcomeKind::in_use:
      return "in-use";
    case FixOutcomeKind::not_a_folder:
      return "not-a-folder";
    case FixOutcomeKind::failed:
      return "failed";
    case FixOutcomeKind::too_large:
      return "too-large";
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return "failed";
}

[[nodiscard]] std::expected<FixReport, FixOutcome> fix_folder_trust(const std::filesystem::path& folder) {
  // A refusal in the plan run returns here with its outcome, before the writing run starts. On
  // success the plan's report is dropped: the second call walks the folder again, can still fail
  // by itself, and its report is the one returned.
  if (auto planned = harden_folder_for_user(folder, false); !planned) return planned;
  return harden_folder_for_user(folder, true);
}

std::string fix_report_line(const FixReport& report) {
  return "gravewind folder fix: " + std::to_string(report.objects) + " objects, " +
         std::to_string(report.changed) + " changed, " + std::to_string(report.owner_changes) +
         " owner changes, " + std::to_string(report.left_alone) + " left alone";
}

}  // namespace qlm::platform
