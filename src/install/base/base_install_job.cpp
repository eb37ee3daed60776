/*
 * Runs the base install or repair on its own thread and keeps the record that the rest of the
 * launcher reads. A start passes a chain of checks, claims the run under the mutex, saves the
 * pending record and spawns the thread; the thread fetches the files, turns the outcome into a
 * final record and does the completion or clean-up steps. Pause and cancel set flags and ask the
 * worker to stop, and the thread does the rest. The mutex guards the run state, while calls to the
 * host are made without holding it. One job per process is kept in a slot with its own mutex.
 */
#include "install/base/base_install_job.hpp"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <thread>

#include "app/coded_error.hpp"
#include "app/path_text.hpp"
#include "install/base/launcher_folders.hpp"
#include "install_config/game_folder.hpp"
#include "platform/file_at.hpp"
#include "platform/folder_path.hpp"
#include "platform/named_thread.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

app::CodedError code(std::string_view c) { return app::CodedError(c); }

// Decimal gigabytes with one digit after the point: 2,340,000,000 bytes gives "2.3".
std::string gigabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e9);
  return text;
}

std::mutex& slot_mutex() {
  static std::mutex m;
  return m;
}
// To be touched only with slot_mutex() held.
std::shared_ptr<BaseInstallJob>& slot() {
  static std::shared_ptr<BaseInstallJob> job;
  return job;
}

}  // namespace

// The meaning of the outcome's numbers depends on its kind: for no_space, a is the free and b the
// required bytes; for still_bad, a is the count of bad files. With 3 GB free and 10 GB required,
// the error names 7.0 as missing.
app::CodedError run_failure_code(const RunOutcome& outcome) {
  using K = RunOutcome::Kind;
  switch (outcome.kind) {
    case K::no_space: {
      const std::uint64_t missing = outcome.b > outcome.a ? outcome.b - outcome.a : 0;
      return app::CodedError("CORE_GAME_INSTALL_NO_SPACE", {{"free", gigabytes(outcome.a)},
                                                            {"missing", gigabytes(missing)},
                                                            {"required", gigabytes(outcome.b)}});
    }
    case K::network:
      return app::CodedError("CORE_GAME_INSTALL_NETWORK");
    case K::still_bad:
      return app::CodedError("CORE_GAME_INSTALL_STILL_BAD", {{"count", std::to_string(outcome.a)}});
    case K::folder_untrusted:
      return app::CodedError("CORE_GAME_INSTALL_FOLDER_UNTRUSTED");
    case K::write_failed:
      return app::CodedError("CORE_GAME_INSTALL_WRITE_FAILED");
    case K::sign_in:
      return app::CodedError("CORE_GAME_INSTALL_SIGN_IN");
    case K::refused:
      return app::CodedError("CORE_GAME_INSTALL_REFUSED");
    case K::limited:
      return app::CodedError("CORE_GAME_INSTALL_LIMITED");
    // Neither is a failure, and run_base_install() does not ask for their code; they share the
    // general answer below.
    case K::done:
    case K::stopped:
      break;
  }
  return app::CodedError("CORE_GAME_INSTALL_TASK_FAILED");
}

BaseInstallJob::BaseInstallJob(std::shared_ptr<BaseInstallHost> host, Monotonic monotonic)
    : host_(std::move(host)), monotonic_(std::move(monotonic)) {}

bool BaseInstallJob::running() {
  std::lock_guard lock(mutex_);
  return running_;
}

// Differs from !running(): running_ drops before the completion steps, while the thread count
// drops after the last progress event. Wait for this when the run thread must have finished its
// work.
bool BaseInstallJob::settled() {
  std::lock_guard lock(mutex_);
  return run_threads_ == 0;
}

std::optional<InstallMode> BaseInstallJob::running_mode() {
  std::lock_guard lock(mutex_);
  if (!running_) return std::nullopt;
  return repair_ ? InstallMode::repair : InstallMode::install;
}

// The host is asked without the mutex held, so running_ is checked here and again when the run is
// claimed. The checks that need no change on disk come first; a refusal by them leaves no new
// folder behind.
std::expected<BaseInstallProgress, app::CodedError> BaseInstallJob::start_base_install(
    bool repair, const platform::NormalFolder& folder, bool continuing) {
  // In its one form: "Gravewind/" is looked at as the entry "Gravewind", never as what a link there
  // leads to.
  {
    std::lock_guard lock(mutex_);
    if (running_) return std::unexpected(code("CORE_GAME_INSTALL_ALREADY_RUNNING"));
    // A run that ended as limited sets this time, and starts are refused until it has passed.
    if (limited_until_ && monotonic_() < *limited_until_)
      return std::unexpected(code("CORE_GAME_INSTALL_LIMITED"));
  }
  if (host_->game_busy()) return std::unexpected(code("CORE_GAME_INSTALL_CLOSE_GAME"));
  const BaseFileList* list = base_manifest();
  if (!list) return std::unexpected(code("CORE_GAME_INSTALL_MANIFEST_INTEGRITY"));
  const auto st = platform::entry_info(folder);
  const bool exists = st.has_value();
  // A path below a file is as absent as a missing one.
  const bool not_found = !exists && (st.error() == std::errc::no_such_file_or_directory ||
                                     st.error() == std::errc::not_a_directory);
  // A repair needs an existing folder, while an install may create one.
  if (repair && not_found) return std::unexpected(code("CORE_GAME_INSTALL_LOCATE_FIRST"));
  if (!host_->queue_turn()) return std::unexpected(code("CORE_DOWNLOAD_BUSY"));
  auto grant = host_->file_source();
  if (!grant) return std::unexpected(grant.error());
  if (!install_config::is_plain_local_path(folder) || inside_launcher_folders(folder))
    return std::unexpected(code("CORE_GAME_INSTALL_NOT_WRITABLE"));
  // A bare root such as "/" has no relative part.
  if (folder.path().relative_path().empty()) return std::unexpected(code("CORE_GAME_INSTALL_DRIVE_ROOT"));

  bool fresh = false;
  if (!exists) {
    // The entry could not be read for another reason than being absent, so nothing is created over
    // it.
    if (!not_found) return std::unexpected(code("CORE_GAME_INSTALL_ACCESS_DENIED"));
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(code("CORE_GAME_INSTALL_NOT_WRITABLE"));
    fresh = true;
  } else if (st->kind == platform::EntryKind::folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::unexpected(code("CORE_GAME_INSTALL_ACCESS_DENIED"));
    // An iterator equal to the end one means an empty folder, which is treated like one just
    // created.
    if (it == fs::directory_iterator()) {
      fresh = true;
    } else if (!continuing) {
      // A folder with contents is taken only if it holds a folder named "Morrow" or a pending run
      // is being continued, so an install does not spread into unrelated files.
      const auto morrow = platform::entry_info(folder.path() / "Morrow");
      const bool game_folder = morrow && morrow->kind == platform::EntryKind::folder;
      if (!game_folder) return std::unexpected(code("CORE_GAME_INSTALL_FOLDER_NOT_EMPTY"));
    }
  } else {
    return std::unexpected(code("CORE_GAME_INSTALL_NOT_WRITABLE"));  // a file or a link
  }
  if (auto untrusted = host_->ensure_folder_trust(folder, fresh)) return std::unexpected(*untrusted);
  // Taken after all other checks; the guard is a local until the thread gets it, so any return
  // before that gives the gate back.
  auto gate = host_->take_change_gate();
  if (!gate) return std::unexpected(code("CORE_GAME_INSTALL_CLOSE_GAME"));
  {
    std::lock_guard lock(mutex_);
    // Two starts can both pass the first check; the one that gets the mutex second ends here.
    if (running_) return std::unexpected(code("CORE_GAME_INSTALL_ALREADY_RUNNING"));  // the gate goes back
    last_.reset();
    last_failure_.reset();
    cdn_ = grant->cdn;
    samples_.clear();
    folder_ = folder;
    // The run is about to change the files on disk, so the cached count of present bytes no longer
    // holds.
    overview_cache_.game_dir.reset();
    limited_until_.reset();
    running_ = true;
    // Raised under the same lock as running_, so no caller can see a running job that counts as
    // settled.
    ++run_threads_;
    pausing_ = false;
    cancelling_ = false;
    repair_ = repair;
  }
  counters_.reset();
  control_.stop = false;
  control_.speed_limit = host_->speed_limit();
  // Saved before the thread exists, so a launcher that dies during the run still finds something
  // to resume.
  host_->save_state(
      PendingInstall{1, app::path_text(folder), repair ? InstallMode::repair : InstallMode::install});

  // The answer is the running record as the start left it, sent before the thread can send its own.
  auto snapshot = base_install_snapshot();
  if (!snapshot) return std::unexpected(code("CORE_GAME_INSTALL_TASK_FAILED"));
  host_->emit_progress(snapshot);
  // The thread's own reference keeps the job alive until the run is over.
  auto self = shared_from_this();
  // The guard can only be moved; behind a shared pointer the lambda stays copyable, and the thread
  // moves the guard out when it begins.
  auto shared_gate = std::make_shared<std::unique_ptr<GateGuard>>(std::move(gate));
  const bool started = platform::spawn_named_thread(
      "base-install", [self, repair, folder, list, source = grant->source, shared_gate] {
        self->run_base_install(repair, folder, *list, source, std::move(*shared_gate));
      });
  if (!started) {
    {
      // No thread will lower these, so the claim is undone here. The pending record stays, and the
      // run can be resumed later.
      std::lock_guard lock(mutex_);
      running_ = false;
      --run_threads_;
    }
    host_->emit_progress(last_base_install_progress());
    return std::unexpected(code("CORE_GAME_INSTALL_TASK_FAILED"));
  }
  return *snapshot;
}

// The order matters: the ticker has ended before the gate is released, the final record is stored
// in the same locked step that ends the run, and the disk and host steps follow without the mutex.
void BaseInstallJob::run_base_install(bool repair, platform::NormalFolder folder, const BaseFileList& list,
                                      std::shared_ptr<files::FileSource> source,
                                      std::unique_ptr<GateGuard> gate) {
  RunOutcome outcome;
  {
    std::mutex tick_mutex;
    std::condition_variable tick;
    bool finished = false;
    // Declared after the mutex, condition variable and flag it uses, so it is destroyed, and
    // thereby joined, before them. Once this block ends no tick can send a progress event after
    // the final one.
    std::jthread ticker([&] {
      platform::name_this_thread("base-install-t");
      std::unique_lock lock(tick_mutex);
      // A timeout returns false and sends one progress event; the flag returns true and ends the
      // loop, even when it was set before the wait began.
      while (!tick.wait_for(lock, kProgressTick, [&] { return finished; })) {
        // Released while the host works, so a slow receiver does not hold up the setting of the
        // flag below.
        lock.unlock();
        host_->emit_progress(base_install_snapshot());
        lock.lock();
      }
    });
    outcome = install_base_files(folder, list, *source, control_, counters_, stamps_,
                                 [this](const fs::path& f) { return host_->free_space(f); });
    {
      std::lock_guard lock(tick_mutex);
      finished = true;
    }
    tick.notify_all();
  }
  gate.reset();

  // Taken while running_ is still true, as it then reads the live counters; afterwards it would
  // return last_, which the start cleared.
  const auto snapshot = base_install_snapshot();
  std::optional<BaseInstallProgress> final_record;
  bool cancelled = false;
  {
    std::lock_guard lock(mutex_);
    // Read in the same locked step that clears running_: a cancel is either seen here, or finds
    // the job idle and does the clean-up itself.
    cancelled = cancelling_;
    // Here a is a number of seconds: with 60, starts are refused for the next minute.
    if (outcome.kind == RunOutcome::Kind::limited)
      limited_until_ = monotonic_() + std::chrono::seconds(outcome.a);
    running_ = false;
    pausing_ = false;
    samples_.clear();
    BaseInstallProgress record = snapshot.value_or(BaseInstallProgress{});
    if (!snapshot) {
      record.mode = repair ? InstallMode::repair : InstallMode::install;
      record.phase = InstallPhase::preparing;
    }
    record.game_dir = app::path_text(folder);
    record.cdn = cdn_;
    record.speed = 0;
    record.eta_seconds.reset();
    record.error.reset();
    std::optional<app::CodedError> failure;
    if (outcome.kind == RunOutcome::Kind::done) {
      record.state = InstallState::done;
      record.phase = InstallPhase::finishing;
      final_record = record;
    } else if (outcome.kind == RunOutcome::Kind::stopped && cancelled) {
      // A cancelled run leaves no record, so the final event below clears the display.
      final_record.reset();
    } else if (outcome.kind == RunOutcome::Kind::stopped) {
      record.state = InstallState::paused;
      final_record = record;
    } else {
      record.state = InstallState::failed;
      failure = run_failure_code(outcome);
      record.error = failure->text();
      final_record = record;
    }
    // Set together, so a stored failure belongs to the stored record; for any outcome but a failed
    // one it is empty.
    last_ = final_record;
    last_failure_ = std::move(failure);
  }
  // The completion steps run once the job no longer runs (the follow-up they start sees it
  // done) and after base-install.json is gone, so no later resume can record the run twice.
  if (outcome.kind == RunOutcome::Kind::done) {
    const InstallMode mode = repair ? InstallMode::repair : InstallMode::install;
    // For a done outcome, a is the number of files and b the number of bytes.
    host_->before_done(mode, folder, outcome.b);
    host_->save_state(std::nullopt);
    if (auto failure = host_->on_done(mode, folder, outcome.a, outcome.b)) {
      // install.json could not be written: the run fails and stays resumable, so a resume
      // writes it again.
      bool restore = false;
      {
        std::lock_guard lock(mutex_);
        // running_ has been false since the block above, so a new run may have started or a cancel
        // may have cleared the record. The failure is written only onto this run's done record.
        if (!running_ && last_ && last_->state == InstallState::done) {
          last_->state = InstallState::failed;
          last_->error = failure->text();
          last_failure_ = *failure;
          final_record = last_;
          restore = true;
        }
      }
      if (restore) host_->save_state(PendingInstall{1, app::path_text(folder), mode});
    }
  } else if (outcome.kind == RunOutcome::Kind::stopped && cancelled) {
    // Reached after a cancel alone. A pause or a failure keeps both the temporary files and the
    // pending record for a later resume.
    remove_base_temp_files(folder, list);
    host_->save_state(std::nullopt);
  }
  host_->emit_progress(final_record);
  std::lock_guard lock(mutex_);
  --run_threads_;
}

// A request, not a wait: the returned state is pausing, and it becomes paused when the worker has
// stopped and the run thread stores its final record. With no run, the last record is returned
// unchanged.
std::optional<BaseInstallProgress> BaseInstallJob::pause_base_install() {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return last_;
    pausing_ = true;
  }
  control_.stop = true;
  auto snapshot = base_install_snapshot();
  host_->emit_progress(snapshot);
  return snapshot;
}

// With a run going, this sets the flags and leaves the clean-up to the run thread, as deleting
// files under a working download would clash with it. With no run, it cleans up what an earlier
// run left.
void BaseInstallJob::cancel_base_install() {
  bool was_running = false;
  {
    std::lock_guard lock(mutex_);
    was_running = running_;
    if (running_) {
      pausing_ = true;
      cancelling_ = true;
    } else {
      last_.reset();
      last_failure_.reset();
    }
  }
  if (was_running) {
    // The run thread removes the temporary files and base-install.json once it has stopped.
    control_.stop = true;
    host_->emit_progress(std::nullopt);
    return;
  }
  // The folder comes from the pending record, since an earlier launcher process may have started
  // that run. The record is dropped below even if the file list is unavailable.
  if (auto pending = host_->load_state()) {
    if (const auto* list = base_manifest())
      remove_base_temp_files(platform::utf8_path(pending->game_dir), *list);
  }
  host_->save_state(std::nullopt);
  host_->emit_progress(std::nullopt);
}

// The caller holds mutex_. This is more than a read: during the download each call adds a speed
// sample and drops old ones, so the ticker and other callers all feed the same window.
std::optional<BaseInstallProgress> BaseInstallJob::snapshot_locked() {
  if (!running_) return last_;
  BaseInstallProgress p;
  p.state = pausing_ ? InstallState::pausing : InstallState::running;
  p.mode = repair_ ? InstallMode::repair : InstallMode::install;
  p.game_dir = folder_ ? app::path_text(*folder_) : std::string();
  p.phase = counters_.phase();
  p.download_done = counters_.download_done;
  p.download_total = counters_.download_total;
  p.hash_done = counters_.hash_done;
  p.hash_total = counters_.hash_total;
  p.files_bad = counters_.files_bad;
  p.round = counters_.round;
  p.cdn = cdn_;
  if (p.phase == InstallPhase::downloading) {
    const auto now = monotonic_();
    // A clock that stepped back starts the measure again.
    if (!samples_.empty() && samples_.back().first > now) samples_.clear();
    samples_.emplace_back(now, counters_.received.load());
    // The bytes of the last five seconds over those five seconds: the window's start lies between
    // the newest sample at or before it and the next, and its count is read between the two. So a
    // stall only ever lowers the speed: a quiet stretch leaving the window takes no time with it
    // while its bytes stay counted, as dropping whole samples would.
    const auto start = now - kSpeedWindow;
    while (samples_.size() >= 2 && samples_[1].first <= start) samples_.pop_front();
    const auto [t0, r0] = samples_.front();
    const auto [t1, r1] = samples_.back();
    // One sample, or several taken at the same instant, gives no time to divide by, so speed and
    // remaining time keep their defaults.
    if (t0 < t1) {
      double base = static_cast<double>(r0);
      auto from = t0;
      // Say the window starts at 7 s and the samples are 100 MB at 6 s, 140 MB at 8 s and 300 MB
      // at 12 s. The start is halfway between the first two, so the base is 120 MB and the speed
      // is 180 MB over 5 s, or 36 MB/s. While the samples do not yet reach back that far, the time
      // since the first one is used instead.
      if (t0 < start) {
        const auto [ta, ra] = samples_[0];
        const auto [tb, rb] = samples_[1];
        const double part = std::chrono::duration<double>(start - ta).count() /
                            std::chrono::duration<double>(tb - ta).count();
        // The counts are unsigned, so a counter that went down is taken as no movement instead of
        // wrapping round.
        base += static_cast<double>(rb > ra ? rb - ra : 0) * part;
        from = start;
      }
      const double seconds = std::chrono::duration<double>(t1 - from).count();
      const double moved = static_cast<double>(r1) - base;
      p.speed = moved > 0 && seconds > 0 ? moved / seconds : 0;
      if (p.speed > 0) {
        const std::uint64_t left =
            p.download_total > p.download_done ? p.download_total - p.download_done : 0;
        // Rounded up, so any bytes left give at least one second: 720 MB at 36 MB/s gives 20. A
        // very low speed can exceed the 64-bit range, where the conversion would be undefined,
        // hence the cap.
        const double eta = std::ceil(static_cast<double>(left) / p.speed);
        p.eta_seconds = eta >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())
                            ? std::numeric_limits<std::uint64_t>::max()
                            : static_cast<std::uint64_t>(eta);
      }
    }
  }
  return p;
}

std::optional<BaseInstallProgress> BaseInstallJob::base_install_snapshot() {
  std::lock_guard lock(mutex_);
  return snapshot_locked();
}

std::optional<BaseInstallProgress> BaseInstallJob::last_base_install_progress() {
  std::lock_guard lock(mutex_);
  if (running_) return std::nullopt;
  return last_;
}

std::optional<BaseInstallFailure> BaseInstallJob::last_base_install_failure() {
  std::lock_guard lock(mutex_);
  // The mode comes from the record and the error from the failure, so both must be there.
  if (running_ || !last_ || !last_failure_) return std::nullopt;
  return BaseInstallFailure{last_->mode, *last_failure_};
}

// Answers done and total bytes for the pending install of an idle job, from the cheapest source
// that fits: the last run's record, the cached scan, then a new scan of the folder.
std::optional<std::pair<std::uint64_t, std::uint64_t>> BaseInstallJob::base_install_overview() {
  std::optional<BaseInstallProgress> last;
  OverviewCache cache;
  {
    std::lock_guard lock(mutex_);
    if (running_) return std::nullopt;
    // Copied out so that reading the state file and scanning the folder happen without the mutex,
    // which progress snapshots need.
    last = last_;
    cache = overview_cache_;
  }
  const auto pending = host_->load_state();
  if (!pending) return std::nullopt;
  // A run that ended before its download total was known has 0 here and says nothing about the
  // folder.
  if (last && last->game_dir == pending->game_dir && last->download_total > 0)
    return std::pair{last->download_done, last->download_total};
  if (cache.game_dir == pending->game_dir) return std::pair{cache.present, cache.total};
  const auto* list = base_manifest();
  if (!list) return std::nullopt;
  const std::uint64_t present = present_base_bytes(platform::utf8_path(pending->game_dir), *list);
  std::uint64_t total = 0;
  for (const auto& e : list->entries) total += e.size;
  std::lock_guard lock(mutex_);
  // Kept only if no run has begun during the scan: a start empties the cache, and storing this
  // result afterwards would bring back an outdated count.
  if (!running_) overview_cache_ = OverviewCache{pending->game_dir, present, total};
  return std::pair{present, total};
}

std::shared_ptr<BaseInstallJob> base_install_job() {
  std::lock_guard lock(slot_mutex());
  // Returns its own reference, so the job stays alive for the caller even if the slot is emptied.
  return slot();
}

bool set_base_install_job(std::shared_ptr<BaseInstallJob> job) {
  std::lock_guard lock(slot_mutex());
  // The first job stays; a later one is turned down and the slot is left as it was.
  if (slot()) return false;
  slot() = std::move(job);
  return true;
}

void reset_base_install_job_for_tests() {
  std::lock_guard lock(slot_mutex());
  slot().reset();
}

bool base_install_running() {
  // The slot's mutex is already released when the job's own mutex is taken, so the two are not
  // held together.
  auto job = base_install_job();
  return job && job->running();
}

}  // namespace qlm::install
