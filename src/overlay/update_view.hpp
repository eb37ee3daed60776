#pragma once
// How the controller shows itself: one reading of its records and job view (UpdateSnapshot), the
// summary that turns it into notices, a percentage and a button, the `game_update_view` record,
// the update item's queue snapshot and the verify answer's text. Builders take the view lock
// only to copy fields and never hold it across a file read or the host.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/record_codec.hpp"
#include "downloads/download_item.hpp"
#include "overlay/release_records.hpp"
#include "overlay/update_controller.hpp"

namespace qlm::overlay {

struct UpdateSnapshot {
  bool applied_present = false;
  std::uint64_t applied_sequence = 0;
  bool release_present = false;
  std::uint64_t release_sequence = 0;
  std::uint64_t release_minimum = 0;
  std::optional<std::string> last_error;
  std::uint32_t informational = 0;
  std::optional<std::uint8_t> percent;
  bool channel_ready = false;
  bool game_running = false;
  bool journal_pending = false;
  bool expired = false;
  bool staged_ready = false;
  bool stale_feed = false;
  feed::ChannelCode channel = feed::kChannelStable;
  std::optional<Release> release;
};

// A release exists that the folder's applied release (or nothing applied) is behind.
bool snapshot_newer(const UpdateSnapshot& snapshot);
// The folder is behind the release's minimum sequence, or nothing is applied while a release exists.
bool snapshot_mandatory(const UpdateSnapshot& snapshot);

UpdateSnapshot build_update_snapshot(UpdateController& controller);

enum class UpdateNotice : std::uint8_t { expired = 0, stale_feed = 1, paused = 2, informational = 3 };
enum class UpdateButton : std::uint8_t { play = 0, updating = 1, update = 2 };

struct UpdateSummary {
  std::vector<UpdateNotice> notices;
  std::optional<std::uint8_t> percent;
  bool close_game = false;
  bool mandatory = false;
  UpdateButton button = UpdateButton::play;
};

UpdateSummary summarize_update_state(const UpdateSnapshot& snapshot);

struct UpdateJobView {
  std::string phase;  // "downloading" or "applying"
  std::uint64_t done_bytes = 0;
  std::uint64_t total_bytes = 0;
  friend bool operator==(const UpdateJobView&, const UpdateJobView&) = default;
};

struct GameUpdateView {
  bool enabled = false;
  std::string button = "play";
  std::optional<std::uint32_t> percent;
  bool close_game = false;
  bool mandatory = false;
  std::vector<std::string> notices;
  std::optional<std::string> paused;
  std::string channel = "stable";
  std::optional<std::string> version;
  std::optional<UpdateJobView> job;
  std::optional<std::string> last_job;
  std::uint64_t jobs_finished = 0;
  friend bool operator==(const GameUpdateView&, const GameUpdateView&) = default;
};

GameUpdateView build_game_update_view(UpdateController& controller);
// None when the overlay is off.
std::optional<GameUpdateView> game_update_state_view(UpdateController& controller);

// The game-update item as the download queue shows it; none when there is nothing to show.
std::optional<downloads::DownloadSnapshot> update_item_snapshot(UpdateController& controller);

enum class VerifyOutcome : std::uint8_t {
  verified = 0,
  repairing = 1,
  nothing_applied = 2,
  queued = 3,
  paused = 4
};
std::string_view verify_outcome_text(VerifyOutcome outcome) noexcept;

}  // namespace qlm::overlay

template <>
struct qlm::app::RecordForm<qlm::overlay::UpdateJobView> {
  using R = qlm::overlay::UpdateJobView;
  static constexpr std::string_view name = "UpdateJobView";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{
      field("phase", &R::phase),
      field("doneBytes", &R::done_bytes),
      field("totalBytes", &R::total_bytes),
  };
};

template <>
struct qlm::app::RecordForm<qlm::overlay::GameUpdateView> {
  using R = qlm::overlay::GameUpdateView;
  static constexpr std::string_view name = "GameUpdateView";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{
      field("enabled", &R::enabled),     field("button", &R::button),
      field("percent", &R::percent),     field("closeGame", &R::close_game),
      field("mandatory", &R::mandatory), field("notices", &R::notices),
      field("paused", &R::paused),       field("channel", &R::channel),
      field("version", &R::version),     field("job", &R::job),
      field("lastJob", &R::last_job),    field("jobsFinished", &R::jobs_finished),
  };
};
