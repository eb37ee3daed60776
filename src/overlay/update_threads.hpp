#pragma once
// The controller's named threads: "overlay-scheduler" for the life of the launcher, and the
// short ones started by events: "overlay-update" (start_update), "overlay-exit" (a starter
// program ended), "overlay-consent" (the account's consent was restored) and
// "overlay-after-base" (a base install finished). None is joined; each holds a shared reference
// to the controller while its body runs.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "downloads/download_manager.hpp"
#include "overlay/update_controller.hpp"

namespace qlm::overlay {

// The scheduler's timing: 8 s after start, then every 720 + (r mod 361) steps of 1 s, looking at
// the closing flag before every check and every step. Tests shorten it and watch its sleeps.
struct SchedulerTiming {
  std::chrono::milliseconds first_wait{8000};
  std::chrono::milliseconds step{1000};
  std::uint32_t base_steps = 720;
  std::uint32_t spread_steps = 361;
  std::function<std::uint16_t()> random;                 // the system's secure source when empty
  std::function<void(std::chrono::milliseconds)> sleep;  // std::this_thread::sleep_for when empty
  std::function<bool()> closing;                         // the exit sequence's flag when empty
};

// A 16-bit number from the system's cryptographic random source.
std::uint16_t secure_random_u16();

// The body of "overlay-scheduler": recovery, history seeding, then the periodic decision.
void update_scheduler_loop(const ControllerHandle& controller,
                           const std::shared_ptr<downloads::DownloadManager>& downloads,
                           const SchedulerTiming& timing);

// Starts "overlay-scheduler".
void start_update_scheduler(const ControllerHandle& controller,
                            const std::shared_ptr<downloads::DownloadManager>& downloads,
                            SchedulerTiming timing = {});

// The game-exit hook's body: one scheduler pass with the exit code on "overlay-exit".
void start_overlay_exit_pass(const ControllerHandle& controller, std::string_view game_id,
                             std::uint32_t exit_code);
// The game-started hook's body: deletes the backups of the controller's game folder.
void clear_overlay_backups_on_start(UpdateController& controller, std::string_view game_id);
// The consent step: a channel refresh that asks the policy, then the schedule decision.
void run_consent_update_step(const ControllerHandle& controller);

}  // namespace qlm::overlay
