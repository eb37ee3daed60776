/*
 * Turns the controller's job view, the stored records and the host's answers into what the
 * interface shows for the game update. A snapshot gathers the facts, and a summary step that reads
 * nothing else picks the button, percentage and notices. The game-update view is built from both,
 * while the download-queue item uses the live job when one runs and the snapshot otherwise. The
 * controller's lock is held just to copy job fields; records are read and the host is asked
 * outside it.
 */
#include "overlay/update_view.hpp"

#include <algorithm>
#include <limits>

#include "app/json_record_file.hpp"
#include "overlay/applied_checks.hpp"
#include "overlay/ledger_record.hpp"
#include "overlay/pre_play.hpp"
#include "overlay/release_files.hpp"
#include "overlay/state_folder.hpp"

namespace qlm::overlay {
namespace {

// Downloading fills 0 to 95 and applying stands at a fixed 97, so the bar does not move back
// between the two phases. For example, 50 of 200 bytes gives 50 * 95 / 200 = 23. An empty result
// means that no job runs.
std::optional<std::uint8_t> job_percent(JobState state, std::uint64_t done, std::uint64_t total) {
  switch (state) {
    case JobState::idle:
      return std::nullopt;
    case JobState::applying:
      return 97;
    case JobState::downloading:
      // A job whose total is not known yet, or is zero, shows 0 and avoids the division.
      if (total == 0) return 0;
      // 128-bit so that the product of two byte counts cannot wrap.
      return static_cast<std::uint8_t>(std::min<unsigned __int128>(
          static_cast<unsigned __int128>(std::min(done, total)) * 95 / total, 100));
  }
  return std::nullopt;
}

// Both the sequence and the digest must agree, so files staged for different content under the
// same sequence do not count. A missing or unreadable record counts as not staged.
bool staged_matches(const app::JsonFileStore& store, const Release& release) {
  auto staged = app::read_json_file<Staged>(store, kStagedFile);
  return staged && *staged && (*staged)->sequence == release.sequence &&
         (*staged)->content_digest == release.content_digest;
}

// A missing ledger and an unreadable one are treated alike: the caller gets an empty ledger
// instead of an error.
Ledger read_ledger_or_empty(const app::JsonFileStore& store) {
  auto ledger = app::read_json_file<Ledger>(store, kLedgerFile);
  if (!ledger || !*ledger) return Ledger{};
  return std::move(**ledger);
}

std::uint32_t saturating_u32(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t cap = std::numeric_limits<std::uint32_t>::max();
  // The test on a comes first and b is compared with the room left, so the sum is formed only when
  // it fits: 0 and 5,000,000,000 give 4,294,967,295.
  return static_cast<std::uint32_t>(a >= cap || b >= cap - a ? cap : a + b);
}

std::string_view notice_text(UpdateNotice notice) {
  switch (notice) {
    case UpdateNotice::expired:
      return "expired";
    case UpdateNotice::stale_feed:
      return "staleFeed";
    case UpdateNotice::paused:
      return "paused";
    case UpdateNotice::informational:
      return "informational";
  }
  return "paused";
}

std::string_view button_text(UpdateButton button) {
  switch (button) {
    case UpdateButton::play:
      return "play";
    case UpdateButton::updating:
      return "updating";
    case UpdateButton::update:
      return "update";
  }
  return "play";
}

// The mandatory term of the queue snapshot: false without a release.
bool item_mandatory(const std::optional<Release>& release, const std::optional<Applied>& applied) {
  if (!release) return false;
  // With nothing applied, any release is mandatory. Otherwise applied 7 against a minimum of 9 is
  // mandatory, while applied 9 is not.
  return !applied || applied->sequence < release->minimum_sequence;
}

// Maps part of whole onto 0 to scale, rounding down: 300 of 1000 with scale 90 gives 27. The cap
// at 100 keeps the result within eight bits.
std::uint8_t percent_of(std::uint64_t part, std::uint64_t whole, std::uint64_t scale) {
  if (whole == 0) return 0;
  return static_cast<std::uint8_t>(std::min<unsigned __int128>(
      static_cast<unsigned __int128>(std::min(part, whole)) * scale / whole, 100));
}

}  // namespace

// An equal sequence is not newer; with nothing applied, the presence of a release is enough.
bool snapshot_newer(const UpdateSnapshot& s) {
  return s.applied_present ? s.release_present && s.applied_sequence < s.release_sequence : s.release_present;
}

bool snapshot_mandatory(const UpdateSnapshot& s) {
  return s.applied_present ? s.release_present && s.applied_sequence < s.release_minimum : s.release_present;
}

// The facts are read one after another, not under one lock, so a job may move on while the records
// are being read.
UpdateSnapshot build_update_snapshot(UpdateController& controller) {
  UpdateSnapshot s;
  s.channel_ready = channel_ready(controller);
  s.channel = update_channel(controller);
  JobState state = JobState::idle;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  {
    auto held = controller.lock();
    const JobView& v = controller.view();
    state = v.state;
    done = v.done_bytes;
    total = v.total_bytes;
    s.stale_feed = v.stale_feed;
    s.last_error = v.last_error;
  }
  s.percent = job_percent(state, done, total);

  const auto store = controller.store();
  s.release = read_latest_release(store, s.channel);
  const auto applied = read_applied_for_folder(controller);
  s.game_running = controller.host().game_busy();
  // The journal's presence alone counts as pending; its content is not read here.
  s.journal_pending = app::json_file_exists(store, kJournalFile);
  if (applied) {
    s.applied_present = true;
    s.applied_sequence = applied->sequence;
  }
  if (s.release) {
    s.release_present = true;
    s.release_sequence = s.release->sequence;
    s.release_minimum = s.release->minimum_sequence;
    // The comparison is strict, so a release is still current in the very second it expires.
    s.expired = controller.host().now_unix() > s.release->expires_at;
    s.staged_ready = staged_matches(store, *s.release);
    // The notice tells of extra paks and libraries in the folder. The guard's artifacts that map
    // to no overlay file (the game's own executable and content, an uncovered starter) are the
    // game's own files, not extra ones, so the release's informational count stays out of it:
    // with it, every release that pins the game would raise the notice on a clean install.
    std::uint64_t foreign = 0;
    // An unknown game folder leaves the count at 0, and with it no informational notice.
    if (const auto folder = current_game_folder(controller))
      foreign = count_foreign_files(*folder, *s.release, read_ledger_or_empty(store));
    s.informational = saturating_u32(0, foreign);
  }
  return s;
}

// Works on the snapshot alone, so the same snapshot gives the same summary. A channel that is not
// ready yields the default summary with no notices.
UpdateSummary summarize_update_state(const UpdateSnapshot& s) {
  UpdateSummary summary;
  if (!s.channel_ready) return summary;
  const bool newer = snapshot_newer(s);
  // Expiry matters just while the release is still to be installed; one that is already applied
  // raises no notice.
  if (s.expired && newer) summary.notices.push_back(UpdateNotice::expired);
  if (s.stale_feed) summary.notices.push_back(UpdateNotice::stale_feed);
  if (s.last_error) summary.notices.push_back(UpdateNotice::paused);
  if (s.informational != 0) summary.notices.push_back(UpdateNotice::informational);
  summary.mandatory = snapshot_mandatory(s);
  // A running game ends the decision here: the button keeps its default, and the player is asked
  // to close the game if a newer release is staged and waiting.
  if (s.game_running) {
    summary.close_game = s.staged_ready && newer;
    return summary;
  }
  // This tests whether a percentage is present, not its value, so a job at 0 still shows as
  // updating. A pending journal without a job shows 0.
  if (s.percent || s.journal_pending) {
    summary.button = UpdateButton::updating;
    summary.percent = s.percent ? std::min<std::uint8_t>(*s.percent, 100) : 0;
  } else if (summary.mandatory && s.staged_ready) {
    // The files are already staged and just the apply is left, so the bar is full and no update
    // button is offered.
    summary.button = UpdateButton::updating;
    summary.percent = 100;
  } else if (summary.mandatory) {
    summary.button = UpdateButton::update;
  }
  return summary;
}

GameUpdateView build_game_update_view(UpdateController& controller) {
  const UpdateSnapshot s = build_update_snapshot(controller);
  const UpdateSummary summary = summarize_update_state(s);
  GameUpdateView view;
  {
    // The job is read again after the snapshot, so its byte counts can be slightly later than the
    // percentage chosen by the summary.
    auto held = controller.lock();
    const JobView& v = controller.view();
    if (v.state != JobState::idle)
      view.job = UpdateJobView{v.state == JobState::applying ? "applying" : "downloading",
                               std::min(v.done_bytes, v.total_bytes), v.total_bytes};
    if (v.last_job != LastJob::none) view.last_job = v.last_job == LastJob::applied ? "applied" : "failed";
    view.jobs_finished = v.jobs_finished;
  }
  view.enabled = s.channel_ready;
  view.button = std::string(button_text(summary.button));
  if (summary.percent) view.percent = *summary.percent;
  view.close_game = summary.close_game;
  view.mandatory = summary.mandatory;
  for (auto n : summary.notices) view.notices.emplace_back(notice_text(n));
  view.paused = s.last_error;
  view.channel = std::string(feed::channel_name(s.channel));
  if (s.release) view.version = s.release->release_version;
  return view;
}

std::optional<GameUpdateView> game_update_state_view(UpdateController& controller) {
  if (!channel_ready(controller)) return std::nullopt;
  auto view = build_game_update_view(controller);
  // Checked again because the channel's readiness is read anew inside the snapshot and may have
  // changed since the first test.
  if (!view.enabled) return std::nullopt;
  return view;
}

// An active job is reported from its own counters and returns early. Without one, the item
// describes the stored release, shaped by the player's pending mark and then by whatever holds the
// update back. An empty result means there is nothing to list.
std::optional<downloads::DownloadSnapshot> update_item_snapshot(UpdateController& controller) {
  using downloads::DownloadState;
  JobView v;
  {
    auto held = controller.lock();
    const JobView& live = controller.view();
    v.state = live.state;
    v.pending = live.pending;
    // Byte counts are copied just for an active job, so figures left in an idle view cannot leak
    // into the item.
    if (live.state != JobState::idle) {
      v.done_bytes = live.done_bytes;
      v.total_bytes = live.total_bytes;
    }
    v.completed_bytes = live.completed_bytes;
    v.file_count = live.file_count;
    v.files_applied = live.files_applied;
  }

  downloads::DownloadSnapshot out;
  if (v.state != JobState::idle) {
    const auto release = read_latest_release(controller.store(), update_channel(controller));
    const auto applied = read_applied_for_folder(controller);
    if (release) out.version = release->release_version;
    out.done_bytes = std::min(v.done_bytes, v.total_bytes);
    out.total_bytes = v.total_bytes;
    out.mandatory = item_mandatory(release, applied);
    if (v.state == JobState::downloading) {
      out.pausable = true;
      out.state = DownloadState::downloading;
      // Downloads cover 0 to 90 of the install percentage, counted in completed bytes, while
      // done_bytes follows the running byte count.
      out.install_percent = percent_of(v.completed_bytes, v.total_bytes, 90);
    } else {
      out.state = DownloadState::installing;
      // Applying covers 90 to 99: 3 of 12 files gives 90 + 30 / 12 = 92, and all 12 give 99
      // because the step is capped at 9. A finished apply is therefore not shown as 100 while the
      // job still runs.
      out.install_percent =
          v.file_count == 0 ? 90
                            : static_cast<std::uint8_t>(
                                  90 + std::min<std::uint64_t>(
                                           9, std::min(v.files_applied, v.file_count) * 10 / v.file_count));
    }
    return out;
  }

  if (!channel_ready(controller)) return std::nullopt;
  const UpdateSnapshot s = build_update_snapshot(controller);
  // A pending journal keeps the item listed even when the release is not newer than the applied
  // one.
  if (!s.channel_ready || !s.release || (!snapshot_newer(s) && !s.journal_pending)) return std::nullopt;
  const bool dlss = controller.host().dlss_chosen();
  std::uint64_t bytes = 0;
  // Files of the "dlss" group count toward the size only when the player has chosen it.
  for (const auto& f : s.release->files)
    if (f.group != "dlss" || dlss) bytes += f.size;

  out.version = s.release->release_version;
  out.mandatory = !s.applied_present || s.applied_sequence < s.release_minimum;
  out.total_bytes = bytes;
  if (v.pending) {
    switch (v.pending->kind) {
      case PendingMark::Kind::Paused:
        out.state = DownloadState::paused;
        out.done_bytes = std::min(v.pending->done, v.pending->total);
        out.total_bytes = v.pending->total;
        // Returns before the staged, error and expiry checks, so a paused item keeps the progress
        // saved in its mark.
        return out;
      case PendingMark::Kind::Queued:
        out.state = DownloadState::queued;
        out.auto_start = true;
        return out;
      case PendingMark::Kind::Cancelled:
        // A cancellation hides just the release it was made for; a release with another sequence
        // falls through and is listed as usual.
        if (v.pending->sequence == s.release_sequence) return std::nullopt;
        break;
    }
  }
  // Everything is already downloaded, so the item shows its full size and the 90 at which applying
  // begins.
  if (s.staged_ready) {
    out.done_bytes = bytes;
    out.install_percent = 90;
  }
  // The first matching cause wins: a waiting apply, then the last error, expiry and the
  // automatic-update choice. A staged release held up by an open game therefore reports the game
  // even if an error is also recorded.
  if (s.journal_pending || (s.staged_ready && s.game_running)) {
    out.state = DownloadState::waiting;
    out.reason = s.game_running ? "CORE_DOWNLOAD_GAME_RUNNING" : "CORE_GAME_UPDATING";
  } else if (s.last_error) {
    out.state = DownloadState::waiting;
    out.reason = s.last_error;
  } else if (s.expired) {
    out.state = DownloadState::waiting;
    out.reason = "CORE_GAME_UPDATE_EXPIRED";
  } else if (controller.host().auto_update_allowed()) {
    // Unlike the player's own queued mark above, this leaves auto_start unset.
    out.state = DownloadState::queued;
  } else {
    out.state = DownloadState::waiting;
    out.reason = "CORE_DOWNLOAD_AUTO_UPDATE_OFF";
  }
  return out;
}

std::string_view verify_outcome_text(VerifyOutcome outcome) noexcept {
  switch (outcome) {
    case VerifyOutcome::verified:
      return "verified";
    case VerifyOutcome::repairing:
      return "repairing";
    case VerifyOutcome::nothing_applied:
      return "nothingApplied";
    case VerifyOutcome::queued:
      return "queued";
    case VerifyOutcome::paused:
      return "paused";
  }
  // Reached just for a value outside the enumeration, since each named outcome returns above.
  return "repairing";
}

}  // namespace qlm::overlay
