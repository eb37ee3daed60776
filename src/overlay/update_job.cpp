#include "overlay/update_job.hpp"

#include <algorithm>
#include <limits>

#include "app/json_record_file.hpp"
#include "app/log_writer.hpp"
#include "files/game_paths.hpp"
#include "files/verified_download.hpp"
#include "overlay/applied_reads.hpp"
#include "overlay/feed_source.hpp"
#include "overlay/journal_record.hpp"
#include "overlay/journal_recovery.hpp"
#include "overlay/overlay_apply.hpp"
#include "overlay/pre_play.hpp"
#include "overlay/release_file_rules.hpp"
#include "overlay/release_files.hpp"
#include "overlay/state_folder.hpp"

namespace qlm::overlay {
namespace {

constexpr std::string_view kFailed = "CORE_GAME_UPDATE_FAILED";
constexpr std::string_view kNetwork = "CORE_GAME_UPDATE_NETWORK";
constexpr std::string_view kUnsafe = "CORE_GAME_GRAVEWIND_FOLDER_UNSAFE";

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

downloads::OperationKind history_kind(JobKind kind) {
  switch (kind) {
    case JobKind::install:
      return downloads::OperationKind::install;
    case JobKind::update:
      return downloads::OperationKind::update;
    case JobKind::repair:
      return downloads::OperationKind::repair;
  }
  return downloads::OperationKind::update;
}

JobKind computed_kind(UpdateController& controller, const Release& release) {
  const auto applied = read_applied_for_folder(controller);
  if (!applied) return JobKind::install;
  return applied->sequence == release.sequence ? JobKind::repair : JobKind::update;
}

// The downloads of the plan, in order; each file gets at most three tries on size or digest.
std::optional<JobOutcome> download_plan(const ControllerHandle& controller, FeedSource& source,
                                        const std::filesystem::path& folder,
                                        const std::vector<PlanFile>& plan, std::uint64_t total) {
  UpdateController& c = *controller;
  const files::ProgressSink sink = [&c, total](std::uint64_t n, files::ProgressOrigin origin) {
    track_download_progress(c, total, n, origin == files::ProgressOrigin::fetched);
  };
  for (const PlanFile& file : plan) {
    const std::uint64_t mark = c.job_bytes.load();
    for (int attempts = 0;; ++attempts) {
      auto target = files::checked_game_file_path(folder, file.path);
      if (!target) return fail_job(c, std::string(kFailed));
      auto done = files::download_game_file(source, folder, wanted_file(file), *target, c.control, sink);
      if (done) {
        auto held = c.lock();
        c.view().completed_bytes += file.size;
        break;
      }
      using K = files::DownloadError::Kind;
      const files::DownloadError& error = done.error();
      app::launcher_log("update: " + file.path + ": " + files::download_error_text(error));
      if ((error.kind == K::TooLarge || error.kind == K::HashMismatch) && attempts < 2) {
        c.job_bytes.store(mark);
        continue;
      }
      switch (error.kind) {
        case K::TooLarge:
        case K::HashMismatch:
          return fail_job(c, std::string(kFailed));
        case K::Cancelled:
          return record_player_stop(c);
        case K::Network:
        case K::Status:
        case K::RateLimited:
          return fail_job(c, std::string(kNetwork));
        default:
          return fail_job(c, std::string(kFailed));
      }
    }
  }
  return std::nullopt;
}

// The view of a job whose release is in place (the controller's lock held).
void mark_job_applied(JobView& v) {
  v.state = JobState::idle;
  v.last_error.reset();
  v.pending.reset();
  v.cancel_requested = false;
  v.last_job = LastJob::applied;
  v.file_count = 0;
  ++v.jobs_finished;
}

JobOutcome end_job_rolled_forward(UpdateController& c, const Release& release) {
  {
    auto held = c.lock();
    JobView& v = c.view();
    mark_job_applied(v);
    v.kind.reset();
    v.job_sequence = 0;
  }
  app::launcher_log("apply: sequence " + std::to_string(release.sequence) +
                    " was completed by the recovery; nothing left to apply");
  c.host().notify_changed();
  return JobOutcome::applied();
}

JobOutcome run_job_steps(const ControllerHandle& controller) {
  UpdateController& c = *controller;
  GameUpdateHost& host = c.host();
  if (!channel_ready(c)) return JobOutcome::paused();
  const feed::ChannelCode channel = update_channel(c);
  const auto folder = current_game_folder(c);
  if (!folder) return fail_job(c, "CORE_GAME_GRAVEWIND_STARTER_MISSING");
  const auto release = read_latest_release(c.store(), channel);
  if (!release) return fail_job(c, std::string(kFailed));
  if (host.now_unix() > release->expires_at) return fail_job(c, "CORE_GAME_UPDATE_EXPIRED");
  // Overlay files are written only into a folder that passes the trust check.
  if (!host.game_folder_trusted(*folder)) return fail_job(c, std::string(kUnsafe));

  const RecoverAnswer recovered = recover_journal(controller);
  if (recovered.blocked) {
    if (*recovered.blocked == kUnsafe) return fail_job(c, std::string(kUnsafe));
    {
      auto held = c.lock();
      c.view().state = JobState::idle;
    }
    host.notify_changed();
    return JobOutcome::waiting();
  }

  // The recovery has just finished this very release (an apply a kill cut short): the job's work
  // is done, and its entry was settled there. Applying it again would record it a second time.
  if (recovered.outcome == RecoverOutcome::RolledForward) {
    const auto applied = read_applied_for_folder(c);
    if (applied && applied->sequence == release->sequence) return end_job_rolled_forward(c, *release);
  }

  const bool dlss = host.dlss_chosen();
  const ApplyContext context{*folder, c.state_folder()};
  auto plan = files_to_download(context, *release, dlss);
  if (!plan) return fail_job(c, std::string(kFailed));
  std::uint64_t total = 0;
  for (const auto& f : *plan) total = saturating_add(total, f.size);
  const std::uint64_t present = existing_release_bytes(context, *release, dlss);
  if (const auto free = host.free_space(*folder);
      free && *free < saturating_add(saturating_add(total, present), kUpdateSpareBytes))
    return fail_job(c, "CORE_GAME_UPDATE_DISK_FULL");
  if (update_channel(c) != channel) return JobOutcome::paused();
  auto source = host.feed_sources(channel);
  if (!source) return fail_job(c, std::string(kNetwork));

  c.job_bytes.store(0);
  {
    auto held = c.lock();
    JobView& v = c.view();
    v.done_bytes = 0;
    v.total_bytes = total;
    v.state = JobState::downloading;
    v.completed_bytes = 0;
    v.file_count = plan->size();
  }
  host.notify_changed();

  if (auto stopped = download_plan(controller, *source, *folder, *plan, total)) return *stopped;

  if (!app::write_json_file(c.store(), kStagedFile, staged_of(*release)))
    return fail_job(c, std::string(kFailed));
  {
    auto held = c.lock();
    c.view().staged_bytes = total;
  }
  if (c.control.stop.load()) return record_player_stop(c);
  return apply_staged(controller, *release, ApplyCaller::job);
}

// The files the apply is about to change, read from the journal it has just written.
std::vector<std::string> journal_paths(const app::JsonFileStore& store) {
  std::vector<std::string> paths;
  auto journal = app::read_json_file<Journal>(store, kJournalFile);
  if (!journal || !*journal) return paths;
  for (const auto& f : (*journal)->files) paths.push_back(f.path);
  for (const auto& r : (*journal)->removals) paths.push_back(r.path);
  return paths;
}

}  // namespace

JobOutcome run_game_update(const ControllerHandle& controller) {
  UpdateController& c = *controller;
  const JobOutcome outcome = run_job_steps(controller);
  app::launcher_log("update finished: " + outcome_debug(outcome));
  if (outcome.kind == JobOutcome::Kind::Paused && outcome.code) return outcome;
  {
    auto held = c.lock();
    c.view().state = JobState::idle;
    ++c.view().jobs_finished;
  }
  c.host().notify_changed();
  return outcome;
}

JobOutcome apply_staged(const ControllerHandle& controller, const Release& release, ApplyCaller caller) {
  UpdateController& c = *controller;
  GameUpdateHost& host = c.host();
  const bool direct = caller == ApplyCaller::direct;
  // A direct apply touches the view only while nothing else runs: a job or an apply that holds
  // it (downloading or applying) is left to end as it will.
  auto busy_elsewhere = [&] {
    auto held = c.lock();
    return direct && c.view().state != JobState::idle;
  };
  auto waiting = [&] {
    if (direct) return JobOutcome::waiting();  // nothing of the view was this apply's
    return end_job_waiting(c, release.sequence);
  };
  auto failed = [&](std::string_view code) {
    if (busy_elsewhere()) return JobOutcome::paused(std::string(code));
    return fail_job(c, std::string(code));
  };
  if (busy_elsewhere()) return JobOutcome::waiting();
  const auto folder = current_game_folder(c);
  if (!folder) return failed(kFailed);
  if (!direct) {
    auto held = c.lock();
    if (stopped_before_apply(c, release.sequence)) return JobOutcome::paused();
  }
  if (host.game_busy()) return waiting();
  auto gate = host.take_change_gate();
  if (!gate) return waiting();
  if (host.game_busy()) return waiting();
  if (!host.game_folder_trusted(*folder)) return failed(kUnsafe);

  const JobKind computed = computed_kind(c, release);
  JobKind kind = computed;
  std::uint64_t bytes = 0;
  {
    auto held = c.lock();
    JobView& v = c.view();
    // A job started meanwhile owns the view now; it applies on its own.
    if (direct && v.state != JobState::idle) return JobOutcome::waiting();
    if (v.kind && v.job_sequence == release.sequence) kind = *v.kind;
    v.kind.reset();
    v.job_sequence = 0;
  }
  {
    auto held = c.lock();
    if (direct && c.view().state != JobState::idle) return JobOutcome::waiting();
    if (!direct && stopped_before_apply(c, release.sequence)) return JobOutcome::paused();
    JobView& v = c.view();
    bytes = std::max(v.staged_bytes, v.state != JobState::idle ? v.total_bytes : 0);
    v.done_bytes = bytes;
    v.total_bytes = bytes;
    v.state = JobState::applying;
    v.pending.reset();
    v.cancel_requested = false;
    if (v.file_count == 0) v.file_count = release.files.size();
    v.completed_bytes = bytes;
    v.files_applied = 0;
  }
  host.notify_changed();

  const ApplyContext context{*folder, c.state_folder()};
  const auto store = c.store();
  const std::int64_t applied_at = host.now_unix();
  // The entry is staged before the journal exists and settled by whoever resolves the apply: this
  // job, or the recovery after a kill.
  HistorySummary summary{
      history_kind(kind), bytes, release.release_version, release.sequence, release.channel, {}, applied_at};
  host.stage_history(summary);
  const ApplyCallback hook = [&](const ApplyEvent& event) {
    if (event.kind == ApplyEvent::Kind::JournalWritten) {
      summary.files = journal_paths(store);
      host.stage_history(summary);
    }
    return count_applied_file(c, event);
  };
  auto applied = apply_overlay_release(context, release, applied_folder_text(*folder), host.dlss_chosen(),
                                       applied_at, hook);
  if (!applied) {
    app::launcher_log("apply: failed (" + std::string(apply_error_name(applied.error())) + "); undoing it");
    if (auto undone = resolve_journal(context); undone)
      app::launcher_log("apply: " + std::string(recover_outcome_name(*undone)));
    else
      app::launcher_log("apply: the journal could not be resolved (" +
                        std::string(apply_error_name(undone.error())) + ")");
    settle_apply_history(c);
    return fail_job(c, std::string(kFailed));
  }
  {
    auto held = c.lock();
    mark_job_applied(c.view());
  }
  app::launcher_log("apply: " + std::string(job_kind_text(kind)) + " of sequence " +
                    std::to_string(release.sequence) + " completed");
  settle_apply_history(c);
  host.notify_changed();
  return JobOutcome::applied();
}

void settle_apply_history(UpdateController& c) {
  GameUpdateHost& host = c.host();
  const auto staged = host.staged_history();
  if (!staged) return;
  if (app::json_file_exists(c.store(), kJournalFile)) return;
  const auto applied = read_applied_for_folder(c);
  host.settle_history(applied && applied->sequence == staged->sequence &&
                      applied->applied_at == staged->completed_at);
}

void track_download_progress(UpdateController& controller, std::uint64_t total, std::uint64_t received,
                             bool fetched) {
  const std::uint64_t progress = controller.job_bytes.fetch_add(received) + received;
  if (fetched) {
    // Bytes found in place moved nothing: the graph and its speed leave them out.
    controller.received_total.fetch_add(received);
    controller.written_total.fetch_add(received);
  }
  bool notice = false;
  {
    auto held = controller.lock();
    JobView& v = controller.view();
    if (v.state != JobState::idle) {
      v.done_bytes = progress;
      v.total_bytes = total;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!v.last_progress_notice || now - *v.last_progress_notice >= kProgressNoticeSpacing) {
      v.last_progress_notice = now;
      notice = true;
    }
  }
  if (notice) controller.host().notify_changed();
}

bool count_applied_file(UpdateController& controller, const ApplyEvent& event) {
  if (event.kind == ApplyEvent::Kind::Placed || event.kind == ApplyEvent::Kind::Removed) {
    auto held = controller.lock();
    ++controller.view().files_applied;
  }
  return false;
}

}  // namespace qlm::overlay
