#include "overlay/update_controller.hpp"

#include <algorithm>

#include "app/log_writer.hpp"
#include "overlay/applied_reads.hpp"
#include "overlay/channel_refresh.hpp"
#include "platform/named_thread.hpp"
#include "overlay/pre_play.hpp"
#include "overlay/release_files.hpp"
#include "overlay/update_job.hpp"
#include "overlay/update_view.hpp"

namespace qlm::overlay {
namespace {

const char* flag(bool value) { return value ? "true" : "false"; }

std::optional<std::uint64_t> release_sequence(UpdateController& controller) {
  if (auto release = read_latest_release(controller.store(), update_channel(controller)))
    return release->sequence;
  return std::nullopt;
}

std::optional<PendingMark> cancelled_mark(std::optional<std::uint64_t> sequence) {
  if (!sequence) return std::nullopt;
  return PendingMark::cancelled(*sequence);
}

bool lists_channel(const feed::TrustedKey& key, feed::ChannelCode channel) {
  return std::find(key.channels.begin(), key.channels.end(), channel) != key.channels.end();
}

bool has_key(const feed::KeyTable& table, feed::KeyKind kind, feed::ChannelCode channel) {
  return std::any_of(table.begin(), table.end(), [&](const feed::TrustedKey& key) {
    return key.kind == kind && lists_channel(key, channel);
  });
}

}  // namespace

std::string_view job_kind_text(JobKind kind) noexcept {
  switch (kind) {
    case JobKind::install:
      return "install";
    case JobKind::update:
      return "update";
    case JobKind::repair:
      return "repair";
  }
  return "update";
}

std::string pending_debug(const std::optional<PendingMark>& mark) {
  if (!mark) return "None";
  switch (mark->kind) {
    case PendingMark::Kind::Paused:
      return "Some(Paused { done: " + std::to_string(mark->done) + ", total: " + std::to_string(mark->total) +
             " })";
    case PendingMark::Kind::Queued:
      return "Some(Queued)";
    case PendingMark::Kind::Cancelled:
      return "Some(Cancelled(" + std::to_string(mark->sequence) + "))";
  }
  return "None";
}

std::string outcome_debug(const JobOutcome& outcome) {
  switch (outcome.kind) {
    case JobOutcome::Kind::Applied:
      return "Applied";
    case JobOutcome::Kind::Waiting:
      return "Waiting";
    case JobOutcome::Kind::Paused:
      return outcome.code ? "Paused(Some(\"" + *outcome.code + "\"))" : "Paused(None)";
  }
  return "Paused(None)";
}

UpdateController::UpdateController(std::filesystem::path state_folder, std::shared_ptr<GameUpdateHost> host)
    : state_folder_(std::move(state_folder)), host_(std::move(host)) {
  control.speed_limit.store(host_->speed_limit());
}

JobView UpdateController::view_copy() const {
  auto held = lock();
  return view_;
}

std::unique_lock<std::mutex> UpdateController::floor_lock(feed::ChannelCode channel) const {
  return std::unique_lock(floor_locks_[std::min<std::size_t>(channel, floor_locks_.size() - 1)]);
}

std::optional<std::filesystem::path> current_game_folder(UpdateController& controller) {
  auto held = controller.lock();
  if (controller.view().folder_override) return controller.view().folder_override;
  return controller.host().game_folder();
}

feed::ChannelCode update_channel(UpdateController& controller) {
  std::optional<feed::ChannelCode> kept;
  {
    auto held = controller.lock();
    kept = controller.view().current_channel;
  }
  if (!kept) return feed::kChannelStable;
  if (controller.host().confirmed_channel() == kept) return *kept;
  auto held = controller.lock();
  // Another account, an expired or a removed record: the kept channel no longer holds.
  if (controller.view().current_channel == kept) controller.view().current_channel.reset();
  return feed::kChannelStable;
}

bool channel_keys_ready(const feed::KeyTable& table, feed::ChannelCode channel) {
  if (!has_key(table, feed::KeyKind::Overlay, channel) || !has_key(table, feed::KeyKind::Cosign, channel))
    return false;
  return channel != feed::kChannelStable || has_key(table, feed::KeyKind::Approval, feed::kChannelStable);
}

bool channel_ready(UpdateController& controller) {
  if (!current_game_folder(controller)) return false;
  const feed::KeyTable* table = controller.host().key_table();
  if (!table || table->empty()) return false;
  const feed::ChannelCode channel = update_channel(controller);
  if (channel != feed::kChannelStable && !controller.host().prerelease_signed_off()) return false;
  return channel_keys_ready(*table, channel);
}

[[nodiscard]] UpdateResult start_update(const ControllerHandle& controller, bool force) {
  UpdateController& c = *controller;
  if (!channel_ready(c)) {
    app::launcher_log(std::string("start_update(force=") + flag(force) + "): refused, overlay off");
    return std::unexpected(app::CodedError("CORE_GAME_LAUNCH_DISABLED"));
  }
  app::launcher_log(std::string("start_update(force=") + flag(force) + "): requested");
  if (!force && !c.host().auto_update_allowed()) return {};

  const auto sequence = release_sequence(c);
  {
    auto held = c.lock();
    const JobView& v = c.view();
    if (v.state != JobState::idle) return {};
    if (v.pending && !force) {
      if (v.pending->kind == PendingMark::Kind::Paused) return {};
      if (v.pending->kind == PendingMark::Kind::Cancelled && sequence && *sequence == v.pending->sequence)
        return {};
    }
  }

  if (!c.host().queue_turn()) {
    {
      auto held = c.lock();
      c.view().pending = PendingMark::queued();
    }
    // The download ahead may have ended between the ask and the mark, its queue pass finding
    // nothing queued yet: ask once more, or the queued update would wait for the scheduler.
    if (!c.host().queue_turn()) {
      app::launcher_log("start_update: another download runs; queued");
      c.host().notify_changed();
      return {};
    }
  }

  const auto applied = read_applied_for_folder(c);
  std::optional<JobKind> kind;
  if (sequence)
    kind = !applied ? JobKind::install : applied->sequence == *sequence ? JobKind::repair : JobKind::update;
  {
    auto held = c.lock();
    JobView& v = c.view();
    if (v.state != JobState::idle) return {};
    v.kind = kind;
    v.job_sequence = sequence.value_or(0);
    v.last_error.reset();
    v.pending.reset();
    v.cancel_requested = false;
    v.done_bytes = 0;
    v.total_bytes = 0;
    v.state = JobState::downloading;
    v.completed_bytes = 0;
    v.file_count = 0;
    v.files_applied = 0;
  }
  c.control.stop.store(false);
  c.control.speed_limit.store(c.host().speed_limit());
  c.host().notify_changed();

  if (!platform::spawn_named_thread("overlay-update", [controller] { (void)run_game_update(controller); })) {
    {
      auto held = c.lock();
      c.view().state = JobState::idle;
    }
    c.host().notify_changed();
    return std::unexpected(app::CodedError("CORE_GAME_UPDATE_FAILED"));
  }
  return {};
}

void schedule_update(const ControllerHandle& controller) {
  UpdateController& c = *controller;
  (void)refresh_channel(c, false, "scheduler");
  if (!channel_ready(c)) return;
  const auto release = read_latest_release(c.store(), update_channel(c));
  {
    auto held = c.lock();
    if (c.view().state != JobState::idle) return;
  }
  const UpdateSnapshot snapshot = build_update_snapshot(c);
  std::optional<std::string> last_error;
  {
    auto held = c.lock();
    const auto& pending = c.view().pending;
    if (pending && pending->kind == PendingMark::Kind::Paused) return;
    if (pending && pending->kind == PendingMark::Kind::Cancelled && release &&
        release->sequence == pending->sequence)
      return;
    last_error = c.view().last_error;
  }
  const bool newer = snapshot_newer(snapshot);
  if (snapshot.staged_ready && newer && snapshot.release) {
    (void)apply_staged(controller, *snapshot.release);
    return;
  }
  // A failed job stays failed for the scheduler until the player or Play starts it again.
  if (newer && !last_error) (void)start_update(controller, false);
}

void run_update_scheduler(const ControllerHandle& controller, std::uint32_t value) {
  UpdateController& c = *controller;
  const auto before = release_sequence(c);
  if (value != 3) {
    schedule_update(controller);
    return;
  }
  auto refreshed = refresh_channel(c, false, "scheduler");
  if (refreshed && (!before || refreshed->release.sequence > *before)) {
    (void)start_update(controller, true);
    return;
  }
  {
    auto held = c.lock();
    c.view().stale_feed = true;
  }
  c.host().notify_changed();
}

[[nodiscard]] UpdateResult cancel_update(UpdateController& controller) {
  const auto sequence = release_sequence(controller);
  {
    auto held = controller.lock();
    JobView& v = controller.view();
    switch (v.state) {
      case JobState::downloading:
        v.cancel_requested = true;
        held.unlock();
        controller.control.stop.store(true);
        return {};
      case JobState::applying:
        return std::unexpected(app::CodedError("CORE_DOWNLOAD_NOT_PAUSABLE"));
      case JobState::idle:
        v.pending = cancelled_mark(sequence);
        break;
    }
  }
  controller.host().notify_changed();
  return {};
}

[[nodiscard]] UpdateResult pause_update(UpdateController& controller) {
  auto held = controller.lock();
  const JobView& v = controller.view();
  switch (v.state) {
    case JobState::downloading:
      controller.control.stop.store(true);
      return {};
    case JobState::applying:
      return std::unexpected(app::CodedError("CORE_DOWNLOAD_NOT_PAUSABLE"));
    case JobState::idle:
      if (v.pending && v.pending->kind == PendingMark::Kind::Paused) return {};
      return std::unexpected(app::CodedError("CORE_DOWNLOAD_NOT_ACTIVE"));
  }
  return {};
}

JobOutcome record_player_stop(UpdateController& controller) {
  const auto sequence = release_sequence(controller);
  auto held = controller.lock();
  JobView& v = controller.view();
  const bool running = v.state != JobState::idle;
  const std::uint64_t total = running ? v.total_bytes : 0;
  const std::uint64_t done = running ? std::min(v.done_bytes, v.total_bytes) : 0;
  v.pending = v.cancel_requested ? cancelled_mark(sequence) : std::optional(PendingMark::paused(done, total));
  v.cancel_requested = false;
  app::launcher_log("update stopped by the player: " + pending_debug(v.pending));
  return JobOutcome::paused();
}

JobOutcome fail_job(UpdateController& controller, const std::string& code) {
  {
    auto held = controller.lock();
    JobView& v = controller.view();
    v.state = JobState::idle;
    v.last_error = code;
    v.last_job = LastJob::failed;
    ++v.jobs_finished;
  }
  controller.host().notify_changed();
  return JobOutcome::paused(code);
}

bool stopped_before_apply(UpdateController& controller, std::uint64_t sequence) {
  JobView& v = controller.view();
  if (v.state == JobState::idle) return false;
  if (!controller.control.stop.load() && !v.cancel_requested) return false;
  const bool cancel = v.cancel_requested;
  v.cancel_requested = false;
  v.pending = cancel ? PendingMark::cancelled(sequence)
                     : PendingMark::paused(std::min(v.done_bytes, v.total_bytes),
                                           std::max(v.total_bytes, v.staged_bytes));
  app::launcher_log("apply_staged: stopped by the player before the apply: " + pending_debug(v.pending));
  return true;
}

JobOutcome end_job_waiting(UpdateController& controller, std::uint64_t sequence) {
  {
    auto held = controller.lock();
    if (stopped_before_apply(controller, sequence)) return JobOutcome::paused();
    controller.view().state = JobState::idle;
    controller.view().cancel_requested = false;
  }
  controller.host().notify_changed();
  return JobOutcome::waiting();
}

}  // namespace qlm::overlay
