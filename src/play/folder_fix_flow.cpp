/*
 * Leads the player from a game folder that isn't trusted to one that is. run_folder_fix diagnoses
 * the folder, works out what a fix would change, asks the player, applies the fix and checks the
 * folder anew before storing it. Where a fix is impossible or fails, ask_manual_folder_fix
 * explains why and offers another folder. FixReady comes back only when there was nothing to fix;
 * a successful fix still stops this Play.
 */
#include "play/folder_fix_flow.hpp"

#include "app/app_data_dir.hpp"
#include "app/log_writer.hpp"
#include "app/native_prompts.hpp"
#include "app/path_text.hpp"
#include "app/ui_locale.hpp"
#include "install/base/base_install_job.hpp"
#include "install_config/game_folder.hpp"
#include "install_config/starter_choice.hpp"
#include "play/gravewind_starter.hpp"
#include "play/launch_holds.hpp"
#include "platform/file_at.hpp"
#include "platform/folder_fix.hpp"
#include "platform/folder_trust.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;
using app::FolderFixReason;
using platform::FixOutcomeKind;

FixFailed unsafe() { return {app::CodedError(kFolderUnsafe)}; }

// Only names that exist in the folder are returned, so the diagnosis isn't given starter files
// that aren't there.
std::vector<std::string> existing_starter_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (auto name : {install_config::kStarterProgram, install_config::kStarterFile}) {
    if (platform::entry_info(folder / platform::utf8_path(name))) names.emplace_back(name);
  }
  return names;
}

// applied tells whether the fix itself was tried, which matters for not_a_folder alone: before the
// fix it is shown as a link, afterwards as a failure.
FolderFixReason reason_of(FixOutcomeKind outcome, bool applied) {
  switch (outcome) {
    case FixOutcomeKind::refused_other_writer:
    case FixOutcomeKind::refused_unsupported_entry:
      return FolderFixReason::refused;
    case FixOutcomeKind::refused_live_owner:
      return FolderFixReason::owner;
    case FixOutcomeKind::needs_admin:
      return FolderFixReason::admin;
    case FixOutcomeKind::elevated:
      return FolderFixReason::elevated;
    case FixOutcomeKind::in_use:
      return FolderFixReason::in_use;
    case FixOutcomeKind::not_a_folder:
      return applied ? FolderFixReason::failed : FolderFixReason::link;
    case FixOutcomeKind::failed:
    case FixOutcomeKind::too_large:
      break;
  }
  return FolderFixReason::failed;
}

std::vector<std::string> account_names(const std::vector<std::string>& principals) {
  std::vector<std::string> out;
  for (const auto& p : principals) out.push_back(platform::principal_account_name(p));
  return out;
}

}  // namespace

FixFlowOutcome ask_manual_folder_fix(fw::App& app, const fs::path& folder, FolderFixReason reason,
                                     const std::vector<std::string>& accounts) {
  const auto texts =
      app::folder_manual_dialog_text(app::current_ui_locale(), app::path_text(folder), reason, accounts);
  auto answer = app::show_prompt_waiting(app, texts);
  // Only a clear yes leads to another folder; a no and a prompt that failed both end as
  // kFolderUnsafe.
  if (answer && *answer) return FixChooseAnother{};
  return unsafe();
}

FixFlowOutcome run_folder_fix(fw::App& app, const fs::path& folder) {
  const std::string locale = app::current_ui_locale();
  const auto diagnosis = platform::diagnose_folder_trust(folder, existing_starter_names(folder));
  if (!diagnosis) return FixReady{folder};

  std::vector<std::string> who = account_names(diagnosis->foreign_writers);
  // The owner is named only when no foreign writer was found: with two writers and an untrusted
  // owner the player sees just the two writers.
  if (who.empty() && diagnosis->untrusted_owner)
    who = {platform::principal_account_name(*diagnosis->untrusted_owner)};
  switch (diagnosis->state) {
    case platform::TrustState::access_denied:
    case platform::TrustState::failure:
      return ask_manual_folder_fix(app, folder, FolderFixReason::unreadable, who);
    case platform::TrustState::not_plain:
      return ask_manual_folder_fix(app, folder, FolderFixReason::link, who);
    case platform::TrustState::empty_list:
      // An empty list has no account to name, so a translated phrase takes the place of the names
      // in the dialogs.
      who = {app::dialog_text(locale, "dialog.gravewindFolderFix.noEntries")};
      break;
    case platform::TrustState::untrusted_owner:
    case platform::TrustState::foreign_writer:
    case platform::TrustState::trusted:
      break;
  }

  if (install::base_install_running()) return FixFailed{app::CodedError(kInstallWaitPlay)};
  // Worked out before the question, because the dialog names the previous owner and says whether
  // the owner changes. A refusal here means the question is never asked.
  auto plan = platform::harden_folder_for_user(folder, false);
  if (!plan) {
    app::launcher_log("gravewind folder fix: not offered (" +
                      std::string(platform::fix_outcome_text(plan.error().kind)) + ")");
    // A copy, so the live owner who blocks the fix can replace the names in this dialog.
    auto named = who;
    if (plan.error().kind == FixOutcomeKind::refused_live_owner)
      named = {platform::principal_account_name(plan.error().principal)};
    return ask_manual_folder_fix(app, folder, reason_of(plan.error().kind, false), named);
  }
  const auto texts = app::folder_fix_dialog_text(locale, app::path_text(folder), who,
                                                 platform::principal_account_name(plan->previous_owner),
                                                 plan->owner_changes > 0);
  auto answer = app::show_prompt_if_free(app, texts);
  // A prompt that couldn't be shown keeps its own error and isn't logged as declined.
  if (!answer) return FixFailed{answer.error()};
  if (!*answer) {
    app::launcher_log("gravewind folder fix: declined");
    return unsafe();
  }

  // Checked again because a base install may have begun while the question was open.
  if (install::base_install_running()) return FixFailed{app::CodedError(kInstallWaitPlay)};
  auto fixed = platform::fix_folder_trust(folder);
  if (!fixed) {
    app::launcher_log("gravewind folder fix: failed (" +
                      std::string(platform::fix_outcome_text(fixed.error().kind)) + ")");
    return ask_manual_folder_fix(app, folder, reason_of(fixed.error().kind, true), who);
  }
  app::launcher_log(platform::fix_report_line(*fixed));
  // A fix that reports success isn't enough: the folder must also pass the game's own folder check
  // before it is stored.
  const auto checked = install_config::check_game_folder_candidate(folder);
  if (checked.kind != install_config::FolderCheckKind::trusted) {
    app::launcher_log("gravewind folder fix: the folder is still not trusted");
    return ask_manual_folder_fix(app, folder, FolderFixReason::failed, who);
  }
  // The game is not started from a folder just fixed: the player verifies its files first and
  // the next Play finds the stored, now trusted folder.
  auto data_dir = app::app_data_dir();
  // Stores the folder as the check returned it, not as it was passed in. Without a data folder, or
  // if saving fails, the result is kFolderUnsafe although the fix was made.
  if (!data_dir || !install_config::save_starter_folder_choice(*data_dir, checked.folder)) return unsafe();
  // Success also travels as FixFailed, so a caller has to look for kFolderFixed to tell it from a
  // real failure.
  return FixFailed{app::CodedError(kFolderFixed)};
}

}  // namespace qlm::play
