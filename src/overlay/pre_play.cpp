/*
 * Decides whether Play may go on, and checks or repairs the overlay's files around that decision.
 * before_play refreshes the channel, resolves a leftover journal, applies a staged mandatory
 * release, compares the applied files with their record and lastly looks at the dlss group; a step
 * that is not satisfied refuses with a code. The order matters, since a file check made before the
 * journal is resolved could see a half-applied folder. verify_overlay and after_base_install reach
 * the same start_update from outside Play. Shared state lives in the controller's view, used under
 * its lock, while the host's change gate covers recovery and verification.
 */
#include "overlay/pre_play.hpp"

#include <algorithm>
#include <variant>

#include "app/coded_error.hpp"
#include "app/json_record_file.hpp"
#include "app/log_writer.hpp"
#include "files/game_paths.hpp"
#include "files/link_check.hpp"
#include "overlay/applied_checks.hpp"
#include "overlay/channel_refresh.hpp"
#include "overlay/game_path_case.hpp"
#include "overlay/journal_recovery.hpp"
#include "overlay/release_files.hpp"
#include "overlay/state_folder.hpp"
#include "overlay/update_job.hpp"
#include "platform/file_at.hpp"
#include "platform/folder_path.hpp"

namespace qlm::overlay {
namespace {

constexpr std::string_view kUpdating = "CORE_GAME_UPDATING";
constexpr std::string_view kUnsafe = "CORE_GAME_GRAVEWIND_FOLDER_UNSAFE";

void play_log(const std::string& text) { app::launcher_log("before_play: " + text); }
const char* flag(bool value) { return value ? "true" : "false"; }

std::unexpected<app::CodedError> refuse(std::string_view code) {
  return std::unexpected(app::CodedError(code));
}
// Applied files changed that only the overlay can restore, and it cannot now.
std::unexpected<app::CodedError> refuse_overlay_changed(std::size_t count) {
  return std::unexpected(
      app::CodedError("CORE_GAME_FILES_OVERLAY_CHANGED", {{"count", std::to_string(count)}}));
}

// Why the overlay is off for Play, or none when it is on.
std::optional<std::string> overlay_off_reason(UpdateController& controller) {
  if (!current_game_folder(controller)) return "no folder";
  if (!controller.host().key_table()) return "no key table";
  if (!channel_ready(controller))
    return "channel not ready (not confirmed for this account, or its keys are not pinned)";
  return std::nullopt;
}

// The lock lasts just for this read, so a job may start or end right after the answer.
bool job_runs(UpdateController& controller) {
  auto held = controller.lock();
  return controller.view().state != JobState::idle;
}

// The applied files checked without the overlay: a folder that holds an applied record is held
// to it even while no channel is ready, so a changed file never starts unnoticed. Only the
// overlay can restore them (a repair of the base game cannot), so the refusal says as much.
[[nodiscard]] PlayCheck check_without_overlay(UpdateController& controller,
                                              const std::filesystem::path& folder) {
  const auto applied = read_applied_for_folder(controller);
  // Without an applied record there is nothing to compare, so Play goes on with no held files.
  if (!applied) return std::optional<HeldFiles>{};
  auto checked = check_applied_files(folder, *applied);
  if (auto* held = std::get_if<AppliedFilesHeld>(&checked)) {
    play_log("overlay off; the applied files match");
    // The open handles move to the caller with the result instead of closing here.
    return std::optional<HeldFiles>(std::move(held->files));
  }
  const auto count = std::get<AppliedFilesFailed>(checked).paths.size();
  play_log("overlay off; " + std::to_string(count) + " applied file(s) changed; Play refused");
  return refuse_overlay_changed(count);
}

// 0 proceed, 1 fetch the missing upscaler files, 2 refuse.
int dlss_check(UpdateController& controller, feed::ChannelCode channel, const std::filesystem::path& folder) {
  // The checks that return 0 before the group is read leave Play alone: without a matching release
  // of the current channel there is no list to measure the folder against.
  if (!controller.host().dlss_chosen()) {
    play_log("DLSS not chosen");
    return 0;
  }
  const auto applied = read_applied_for_folder(controller);
  if (!applied) {
    play_log("DLSS chosen; no release applied to this folder");
    return 0;
  }
  const std::string channel_name(feed::channel_name(channel));
  if (applied->channel != channel_name) {
    play_log("DLSS chosen; the folder holds " + applied->channel + " and the channel is " + channel_name);
    return 0;
  }
  const auto release = applied_release(controller, *applied);
  if (!release) {
    play_log("DLSS chosen; the applied release is not the channel's last verified release");
    return 0;
  }
  const auto group = release_dlss_files(*release);
  if (group.empty()) {
    // A release without a dlss group cannot supply the files, so a fetch would not help; copies
    // already in the folder are enough.
    if (dlss_files_present(folder)) {
      play_log("DLSS chosen; the release has no dlss group, and DLSS files are already in the folder");
      return 0;
    }
    play_log("DLSS chosen; the verified release " + release->release_version + " (sequence " +
             std::to_string(release->sequence) + ") has no dlss group to fetch; Play refused");
    return 2;
  }
  // Compares the release with the applied record, not with the disk; before_play has already
  // checked the disk against that record. A file counts as missing when its path is not recorded
  // or is recorded with another digest.
  const auto missing = std::count_if(group.begin(), group.end(), [&](const PlanFile* f) {
    return std::none_of(applied->files.begin(), applied->files.end(), [&](const AppliedFile& a) {
      return same_game_path(a.path, f->path) && a.sha256 == f->sha256;
    });
  });
  if (missing == 0) {
    play_log("DLSS chosen; the dlss group is installed");
    return 0;
  }
  auto held = controller.lock();
  // Remembers the sequence a fetch was started for, so Play does not fetch in a loop. With
  // sequence 7 and a file missing, the first Play stores 7 and returns 1; if the file is still
  // missing at the next Play, the stored 7 matches and the answer is 2.
  auto& tried = controller.view().dlss_fetch_sequence;
  if (tried != applied->sequence) {
    tried = applied->sequence;
    play_log("DLSS chosen; " + std::to_string(missing) +
             " dlss file(s) of the release not installed; fetching them");
    return 1;
  }
  // Forgetting the sequence lets the Play after this refusal try one more fetch.
  tried.reset();
  play_log("DLSS chosen; " + std::to_string(missing) +
           " dlss file(s) still missing after a fetch; Play refused");
  return 2;
}

// Compares the resolved paths, so a folder reached through a link equals its target. When either
// path cannot be resolved, for example because it does not exist, the normalised spellings are
// compared instead.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ea;
  std::error_code eb;
  const auto ca = std::filesystem::canonical(a, ea);
  const auto cb = std::filesystem::canonical(b, eb);
  if (!ea && !eb) return ca == cb;
  return platform::normal_folder_path(a) == platform::normal_folder_path(b);
}

}  // namespace

// A block takes precedence over the outcome, as in Blocked("CORE_GAME_UPDATING"); the outcome
// beside it is then just a filler.
std::string recover_answer_text(const RecoverAnswer& answer) {
  if (answer.blocked) return "Blocked(\"" + *answer.blocked + "\")";
  return std::string(recover_outcome_name(answer.outcome));
}

std::optional<Applied> read_applied_for_folder(UpdateController& controller) {
  const auto folder = current_game_folder(controller);
  if (!folder) return std::nullopt;
  return read_applied_for_folder(controller.store(), *folder);
}

StarterLookup read_applied_record(UpdateController& controller, const std::filesystem::path& folder) {
  return read_applied_record(controller.store(), folder);
}

std::optional<std::string> installed_overlay_version(UpdateController& controller) {
  if (!channel_ready(controller)) return std::nullopt;
  const auto applied = read_applied_for_folder(controller);
  if (!applied) return std::nullopt;
  return installed_overlay_version(*applied);
}

// Gives the stored release only if it is the one in the folder and its channel may still be used:
// a known channel, keys ready for it and, outside stable, the prerelease sign-off. Once a newer
// release has been stored for the channel, the older applied one no longer matches and the answer
// is none.
std::optional<Release> applied_release(UpdateController& controller, const Applied& applied) {
  const feed::ChannelCode channel = feed::channel_code(applied.channel);
  if (channel > feed::kChannelDev) return std::nullopt;
  const feed::KeyTable* table = controller.host().key_table();
  if (!table || !channel_keys_ready(*table, channel)) return std::nullopt;
  if (channel != feed::kChannelStable && !controller.host().prerelease_signed_off()) return std::nullopt;
  auto release = read_latest_release(controller.store(), channel);
  if (!release || !release_matches_applied(*release, applied)) return std::nullopt;
  return release;
}

std::vector<std::string> applied_capabilities(UpdateController& controller) {
  std::vector<std::string> names;
  if (!channel_ready(controller)) return names;
  const auto applied = read_applied_for_folder(controller);
  if (!applied) return names;
  const auto release = applied_release(controller, *applied);
  if (!release) return names;
  // The release's own "dlss" claim is skipped and the name is added back only when the dlss group
  // has files. Capabilities b, dlss, a, b with an empty group give a, b.
  for (const auto& name : release->capabilities)
    if (name != "dlss") names.push_back(name);
  if (!release_dlss_files(*release).empty()) names.emplace_back("dlss");
  // unique drops only neighbouring repeats, so the names must be sorted first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Both libraries must be present, with no link on the way to them; a failed lookup counts as
// absent.
bool dlss_files_present(const std::filesystem::path& game_folder) {
  for (std::string_view name : {"AshveilDlss.dll", "nvngx_dlss.dll"}) {
    const std::string relative = "Morrow/Binaries/Win64/" + std::string(name);
    if (files::check_no_links(game_folder, relative) != files::LinkCheck::Clear) return false;
    const auto path = files::checked_game_file_path(game_folder, relative);
    if (!path) return false;
    const auto info = platform::entry_info(*path);
    if (!info || info->kind == platform::EntryKind::link || info->kind == platform::EntryKind::folder)
      return false;
  }
  return true;
}

RecoverAnswer recover_journal(const ControllerHandle& controller) {
  UpdateController& c = *controller;
  GameUpdateHost& host = c.host();
  const auto folder = current_game_folder(c);
  if (!folder) return {};
  if (!app::json_file_exists(c.store(), kJournalFile)) {
    // An apply that committed just before a kill still owes its history entry.
    if (host.staged_history())
      if (auto gate = host.take_change_gate()) settle_apply_history(c);
    return {};
  }
  // A folder that fails this test keeps its journal untouched, and the caller gets a block instead
  // of a recovery.
  if (!host.game_folder_trusted(*folder)) {
    {
      // The inner block gives the lock back before notify_changed, so listeners are not called
      // while it is held.
      auto held = c.lock();
      c.view().last_error = std::string(kUnsafe);
    }
    host.notify_changed();
    return {RecoverOutcome::Nothing, std::string(kUnsafe)};
  }
  const RecoverAnswer busy{RecoverOutcome::Nothing, std::string(kUpdating)};
  if (host.game_busy()) return busy;
  auto gate = host.take_change_gate();
  if (!gate) return busy;
  // Asked again under the gate, because the game may have started between the first question and
  // taking the gate. The gate then stays held until the return, over both the journal and the
  // history entry.
  if (host.game_busy()) return busy;
  auto resolved = resolve_journal(ApplyContext{*folder, c.state_folder()});
  if (!resolved) {
    app::launcher_log("recover: the journal could not be resolved (" +
                      std::string(apply_error_name(resolved.error())) + ")");
    // Not reported as a block: before_play answers this outcome by starting a repair.
    return {RecoverOutcome::NeedsRepair, std::nullopt};
  }
  // A rolled-forward apply gets its entry here, an undone one loses it.
  settle_apply_history(c);
  return {*resolved, std::nullopt};
}

[[nodiscard]] PlayCheck check_overlay_integrity(const ControllerHandle& controller,
                                                const std::filesystem::path& game_folder) {
  const auto applied = read_applied_for_folder(*controller);
  if (!applied) {
    app::launcher_log("integrity: no applied record; the old overlay plays");
    return std::optional<HeldFiles>{};
  }
  auto checked = check_applied_files(game_folder, *applied);
  if (auto* held = std::get_if<AppliedFilesHeld>(&checked)) {
    app::launcher_log("integrity: ok");
    return std::optional<HeldFiles>(std::move(held->files));
  }
  // A repair downloads the channel's verified release; without one it fails every time, and
  // Play would wait on it for ever. Only the overlay restores these files, so Play says so.
  if (!read_latest_release(controller->store(), update_channel(*controller))) {
    const auto count = std::get<AppliedFilesFailed>(checked).paths.size();
    app::launcher_log("integrity: mismatch; no verified release of " +
                      std::string(feed::channel_name(update_channel(*controller))) +
                      " to repair from; Play refused");
    return refuse_overlay_changed(count);
  }
  // The result of the start is not needed, since Play is refused either way and can be tried again
  // later.
  app::launcher_log("integrity: mismatch; repair started, Play waits");
  (void)start_update(controller, true);
  return refuse(kUpdating);
}

[[nodiscard]] PlayCheck before_play(const ControllerHandle& controller,
                                    const std::filesystem::path& requested_folder) {
  UpdateController& c = *controller;
  const auto game_folder = platform::normal_folder_path(requested_folder);
  {
    // overlay_off_reason and recover_journal take no folder argument but ask the controller for
    // it, so the requested folder is recorded there first.
    auto held = c.lock();
    c.view().folder_override = game_folder;
  }
  play_log("entered");
  // A failed refresh is logged and does not refuse Play; the steps below go on with what is
  // already stored.
  play_log(refresh_channel(c, true, "play") ? "refresh ok" : "refresh failed");

  if (const auto off = overlay_off_reason(c)) {
    play_log("overlay off (" + *off + "); Play unchanged");
    // Even with the overlay off, a changed applied file still refuses Play.
    return check_without_overlay(c, game_folder);
  }
  if (c.host().game_busy()) return refuse("CORE_LAUNCH_ALREADY_RUNNING");

  // Comes before the job check and the snapshot, so that both look at a folder whose interrupted
  // apply has been finished or undone.
  const RecoverAnswer recovered = recover_journal(controller);
  app::launcher_log("recover: " + recover_answer_text(recovered));
  if (recovered.blocked) return refuse(*recovered.blocked);
  if (recovered.outcome == RecoverOutcome::NeedsRepair) {
    (void)start_update(controller, true);
    return refuse(kUpdating);
  }
  if (job_runs(c)) return refuse(kUpdating);

  const UpdateSnapshot snapshot = build_update_snapshot(c);
  const bool mandatory = snapshot_mandatory(snapshot);
  play_log(std::string("mandatory=") + flag(mandatory) + " staged_ready=" + flag(snapshot.staged_ready));
  if (mandatory) {
    if (snapshot.release && snapshot.staged_ready) {
      // A staged mandatory release is applied within this call, so Play can go on at once if the
      // files then match. An outcome other than Applied refuses Play.
      if (apply_staged(controller, *snapshot.release).kind == JobOutcome::Kind::Applied)
        return check_overlay_integrity(controller, game_folder);
      return refuse(kUpdating);
    }
    (void)start_update(controller, true);
    return refuse(kUpdating);
  }

  // Runs before dlss_check, which relies on the record being true to the disk. The held files stay
  // in this result and are handed on unchanged when Play may proceed.
  auto checked = check_overlay_integrity(controller, game_folder);
  if (!checked) return checked;
  switch (dlss_check(c, update_channel(c), game_folder)) {
    case 2:
      return refuse("CORE_GAME_DLSS_UNAVAILABLE");
    case 1:
      (void)start_update(controller, true);
      return refuse(kUpdating);
    default:
      return checked;
  }
}

[[nodiscard]] std::expected<VerifyOutcome, app::CodedError> verify_overlay(
    const ControllerHandle& controller) {
  UpdateController& c = *controller;
  GameUpdateHost& host = c.host();
  const auto folder = current_game_folder(c);
  if (!folder) return refuse("CORE_LAUNCH_INSTALL_MISSING_LOCATE");
  if (host.game_busy()) return refuse("CORE_LAUNCH_ALREADY_RUNNING");
  // A running job may be replacing the very files to be checked, so its work is reported instead
  // of a comparison.
  if (job_runs(c)) return VerifyOutcome::repairing;
  if (!host.game_folder_trusted(*folder)) return refuse(kUnsafe);
  const auto applied = read_applied_for_folder(c);
  if (!applied) {
    app::launcher_log("verify: no applied record; nothing to check");
    return VerifyOutcome::nothing_applied;
  }
  bool all_good = false;
  {
    // The gate covers only the comparison and is given back at the end of the block, before
    // start_update is called.
    auto gate = host.take_change_gate();
    if (!gate) return refuse(kUpdating);
    // The handles close at the end of this block, before the gate is given back.
    all_good = std::holds_alternative<AppliedFilesHeld>(check_applied_files(*folder, *applied));
  }
  if (all_good) {
    app::launcher_log("verify: ok");
    return VerifyOutcome::verified;
  }
  app::launcher_log("verify: mismatch; repair started");
  if (auto started = start_update(controller, true); !started) return std::unexpected(started.error());
  // A start that returned without error need not mean that a job is running, so the view is read
  // afterwards to name the outcome. A job not idle means repairing; an idle one with a pending
  // mark is queued or paused.
  const JobView v = c.view_copy();
  if (v.state != JobState::idle) return VerifyOutcome::repairing;
  if (v.pending)
    return v.pending->kind == PendingMark::Kind::Queued ? VerifyOutcome::queued : VerifyOutcome::paused;
  // Idle without a pending mark: a stored error means the repair stopped, otherwise it is still
  // reported as repairing.
  return v.last_error ? VerifyOutcome::paused : VerifyOutcome::repairing;
}

[[nodiscard]] UpdateResult after_base_install(const ControllerHandle& controller,
                                              const std::filesystem::path& installed) {
  UpdateController& c = *controller;
  auto log = [](const std::string& text) { app::launcher_log("after base install: " + text); };
  const auto folder = current_game_folder(c);
  if (!folder) {
    log("no Gravewind folder resolved; the update waits for Play");
    return std::unexpected(app::CodedError("CORE_GAME_GRAVEWIND_STARTER_MISSING"));
  }
  // The update would go into the resolved folder, so it is not started when the base game was
  // installed somewhere else.
  if (!same_folder(*folder, installed)) {
    log("the resolved folder is not the one installed; the update waits for Play");
    return std::unexpected(app::CodedError("CORE_GAME_GRAVEWIND_STARTER_MISSING"));
  }
  auto refreshed = refresh_channel(c, true, "base install");
  if (!refreshed) {
    log("the first check failed; trying once more");
    refreshed = refresh_channel(c, true, "base install");
  }
  // After two failed checks a release stored earlier is still enough to go on. Only when there is
  // none does this end here, with success, as the base install itself is not at fault.
  if (!refreshed && !read_latest_release(c.store(), update_channel(c))) {
    log("no verified release; the scheduler or Play starts the update");
    return {};
  }
  const std::string name(feed::channel_name(update_channel(c)));
  if (channel_ready(c)) {
    log("channel=" + name + " resolved; starting the update");
    return start_update(controller, true);
  }
  log("overlay off for " + name + "; nothing started");
  // A channel that is not ready is no error either: the caller gets success though no update was
  // started.
  return {};
}

}  // namespace qlm::overlay
