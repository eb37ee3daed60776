/*
 * Runs the controller's background work. The scheduler thread waits, settles any journal left by
 * an earlier apply, seeds the download history and then repeats the update decision at randomised
 * intervals until the launcher closes. Game exit, game start and restored consent enter through
 * short functions of their own that use the same controller.
 */
#include "overlay/update_threads.hpp"

#include <openssl/rand.h>

#include <random>
#include <thread>

#include "app/exit_sequence.hpp"
#include "app/log_writer.hpp"
#include "overlay/channel_refresh.hpp"
#include "overlay/journal_recovery.hpp"
#include "platform/named_thread.hpp"
#include "overlay/pre_play.hpp"

namespace qlm::overlay {
namespace {

void sleep_for(const SchedulerTiming& timing, std::chrono::milliseconds span) {
  if (timing.sleep)
    timing.sleep(span);
  else
    std::this_thread::sleep_for(span);
}

// The injected hook wins when it is set; otherwise the exit sequence decides.
bool closing(const SchedulerTiming& timing) {
  return timing.closing ? timing.closing() : app::exit_sequence().exit_started();
}

// The applied release that is already in the folder, as the first entry of the history.
void seed_history(UpdateController& controller, downloads::DownloadManager& downloads) {
  // Without an applied record for the current folder the history is left as it is.
  const auto applied = read_applied_for_folder(controller);
  if (!applied) return;
  std::uint64_t bytes = 0;
  for (const auto& f : applied->files) bytes += f.size;
  downloads::HistoryExtras extras;
  extras.sequence = applied->sequence;
  extras.channel = applied->channel;
  downloads.history().record("gravewind", downloads::OperationKind::update, bytes, applied->applied_at,
                             applied->release_version, std::move(extras));
}

}  // namespace

std::uint16_t secure_random_u16() {
  unsigned char bytes[2] = {0, 0};
  // RAND_bytes reports success with exactly 1; other results mean the buffer must not be used.
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    // The wait only spreads the checks of many launchers over time; any value keeps it in range.
    std::random_device device;
    return static_cast<std::uint16_t>(device());
  }
  // The first byte is the high one: 0x12 and 0x34 give 0x1234, which is 4660.
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

void update_scheduler_loop(const ControllerHandle& controller,
                           const std::shared_ptr<downloads::DownloadManager>& downloads,
                           const SchedulerTiming& timing) {
  sleep_for(timing, timing.first_wait);
  // Recovery comes before the first decision, so scheduling starts from a folder whose interrupted
  // apply has already been looked at.
  const RecoverAnswer recovered = recover_journal(controller);
  app::launcher_log("recover: " + recover_answer_text(recovered));
  // A blocked recovery starts no repair, even if its outcome asks for one.
  if (!recovered.blocked && recovered.outcome == RecoverOutcome::NeedsRepair)
    (void)start_update(controller, true);
  if (downloads) seed_history(*controller, *downloads);
  for (;;) {
    if (closing(timing)) return;
    schedule_update(controller);
    const std::uint16_t r = timing.random ? timing.random() : secure_random_u16();
    // With the default timing, r = 1000 gives 1000 mod 361 = 278, so 998 steps. The zero test
    // keeps a spread of 0 from dividing by zero.
    const std::uint32_t steps = timing.base_steps + (timing.spread_steps == 0 ? 0 : r % timing.spread_steps);
    for (std::uint32_t i = 0; i < steps; ++i) {
      // Waiting in short steps lets the thread notice a close within about one step instead of
      // after the whole interval.
      if (closing(timing)) return;
      sleep_for(timing, timing.step);
    }
  }
}

void start_update_scheduler(const ControllerHandle& controller,
                            const std::shared_ptr<downloads::DownloadManager>& downloads,
                            SchedulerTiming timing) {
  (void)platform::spawn_named_thread("overlay-scheduler",
                                     [controller, downloads, timing = std::move(timing)] {
                                       update_scheduler_loop(controller, downloads, timing);
                                     });
}

void start_overlay_exit_pass(const ControllerHandle& controller, std::string_view, std::uint32_t exit_code) {
  (void)platform::spawn_named_thread(
      "overlay-exit", [controller, exit_code] { run_update_scheduler(controller, exit_code); });
}

void clear_overlay_backups_on_start(UpdateController& controller, std::string_view) {
  // With no current game folder there is nothing to clear.
  if (const auto folder = current_game_folder(controller))
    (void)clear_backups(ApplyContext{*folder, controller.state_folder()});
}

void run_consent_update_step(const ControllerHandle& controller) {
  (void)refresh_channel(*controller, true, "consent");
  // The refresh result is discarded, so the decision is made whatever the refresh returned.
  schedule_update(controller);
}

}  // namespace qlm::overlay
