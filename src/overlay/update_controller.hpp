#pragma once
// The update controller: one process-wide object that keeps the overlay of the player's channel
// applied in the game folder. It owns at most one update job, its progress and outcome, the
// channel it works for and the marks the player or the queue leave on a pending update, and
// decides when a job starts. It learns about the game only through its GameUpdateHost.
//
// One mutex guards the job view; it is held only for short reads and writes, never across the
// host (but for current_game_folder), a network request, a file write or notify_changed.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/coded_error.hpp"
#include "app/json_file_store.hpp"
#include "files/download_control.hpp"
#include "overlay/update_host.hpp"

namespace qlm::overlay {

enum class JobState : std::uint8_t { downloading = 0, applying = 1, idle = 2 };
enum class JobKind : std::uint8_t { install = 0, update = 1, repair = 2 };
enum class LastJob : std::uint8_t { none, applied, failed };

std::string_view job_kind_text(JobKind kind) noexcept;

// What the player or the queue left on an idle update.
struct PendingMark {
  enum class Kind { Paused, Queued, Cancelled };
  Kind kind = Kind::Queued;
  std::uint64_t done = 0;      // Paused
  std::uint64_t total = 0;     // Paused
  std::uint64_t sequence = 0;  // Cancelled
  friend bool operator==(const PendingMark&, const PendingMark&) = default;

  static PendingMark paused(std::uint64_t done, std::uint64_t total) {
    return {Kind::Paused, done, total, 0};
  }
  static PendingMark queued() { return {Kind::Queued, 0, 0, 0}; }
  static PendingMark cancelled(std::uint64_t sequence) { return {Kind::Cancelled, 0, 0, sequence}; }
};

// "Some(Paused { done: 1200, total: 5000 })", "Some(Queued)", "Some(Cancelled(42))" or "None".
std::string pending_debug(const std::optional<PendingMark>& mark);

struct JobOutcome {
  enum class Kind { Applied, Waiting, Paused };
  Kind kind = Kind::Paused;
  std::optional<std::string> code;  // Paused: the job failed with it
  friend bool operator==(const JobOutcome&, const JobOutcome&) = default;

  static JobOutcome applied() { return {Kind::Applied, std::nullopt}; }
  static JobOutcome waiting() { return {Kind::Waiting, std::nullopt}; }
  static JobOutcome paused(std::optional<std::string> code = std::nullopt) {
    return {Kind::Paused, std::move(code)};
  }
};

// "Applied", "Waiting", "Paused(None)" or "Paused(Some(\"CODE\"))".
std::string outcome_debug(const JobOutcome& outcome);

// The job view, read and written only with the controller's mutex held.
struct JobView {
  std::optional<std::uint64_t> dlss_fetch_sequence;
  std::optional<PendingMark> pending;
  std::optional<std::filesystem::path> folder_override;
  std::optional<std::chrono::steady_clock::time_point> last_progress_notice;
  std::uint64_t done_bytes = 0;
  std::uint64_t total_bytes = 0;
  JobState state = JobState::idle;
  std::optional<JobKind> kind;
  std::uint64_t job_sequence = 0;
  std::optional<std::string> last_error;
  std::uint64_t jobs_finished = 0;
  std::uint64_t completed_bytes = 0;
  std::uint64_t file_count = 0;
  std::uint64_t files_applied = 0;
  std::uint64_t staged_bytes = 0;
  bool stale_feed = false;
  bool cancel_requested = false;
  LastJob last_job = LastJob::none;
  std::optional<feed::ChannelCode> current_channel;
};

class UpdateController {
 public:
  UpdateController(std::filesystem::path state_folder, std::shared_ptr<GameUpdateHost> host);

  const std::filesystem::path& state_folder() const noexcept { return state_folder_; }
  app::JsonFileStore store() const { return app::JsonFileStore(state_folder_); }
  GameUpdateHost& host() const noexcept { return *host_; }

  // The view lock.
  std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }
  // Only with the lock held.
  JobView& view() noexcept { return view_; }
  const JobView& view() const noexcept { return view_; }
  // A copy taken under the lock.
  JobView view_copy() const;
  // The lock of one channel's rollback floor, held from the floor's last read to its write (a
  // short local read and write, never a fetch), so overlapping feed checks never lower it.
  std::unique_lock<std::mutex> floor_lock(feed::ChannelCode channel) const;

  files::DownloadControl control;
  std::atomic<std::uint64_t> job_bytes{0};
  std::atomic<std::uint64_t> received_total{0};
  std::atomic<std::uint64_t> written_total{0};

 private:
  std::filesystem::path state_folder_;
  std::shared_ptr<GameUpdateHost> host_;
  mutable std::mutex mutex_;
  JobView view_;
  mutable std::array<std::mutex, feed::kChannelDev + 1> floor_locks_;
};

using ControllerHandle = std::shared_ptr<UpdateController>;

// Ok, or a code text.
using UpdateResult = std::expected<void, app::CodedError>;

// The folder of the last Play when one was given, else the host's game folder (asked under the lock).
std::optional<std::filesystem::path> current_game_folder(UpdateController& controller);
// The kept channel while the confirmed channel still matches it, else stable (dropping it).
feed::ChannelCode update_channel(UpdateController& controller);
// Whether the table serves the channel: an overlay signer and a cosigner listing it, and for
// stable an approver too.
bool channel_keys_ready(const feed::KeyTable& table, feed::ChannelCode channel);
// The overlay is on: a game folder, a key table and the keys of the current channel.
bool channel_ready(UpdateController& controller);

// Starts the update job on "overlay-update", or queues it behind another download.
[[nodiscard]] UpdateResult start_update(const ControllerHandle& controller, bool force);
// The periodic decision: refresh from the stored channel, then apply, start or leave the update.
void schedule_update(const ControllerHandle& controller);
// The pass after a starter program exited: value 3 asks for a forced update of a newer release.
void run_update_scheduler(const ControllerHandle& controller, std::uint32_t value);
// The update item's cancel.
[[nodiscard]] UpdateResult cancel_update(UpdateController& controller);
// The update item's pause (and `game_update_pause`): asks a running download to stop.
[[nodiscard]] UpdateResult pause_update(UpdateController& controller);

// The job's end after its download stopped because `stop` was set.
JobOutcome record_player_stop(UpdateController& controller);
// Ends the job with the code.
JobOutcome fail_job(UpdateController& controller, const std::string& code);
// The apply cannot run now (the game runs or the gate is busy).
JobOutcome end_job_waiting(UpdateController& controller, std::uint64_t sequence);
// With the lock held: the player stopped the job before its apply; leaves the mark.
bool stopped_before_apply(UpdateController& controller, std::uint64_t sequence);

}  // namespace qlm::overlay
