/*
 * Decides whether a launcher update may start and holds the launch gate and the runtime lock while
 * it runs. update_hold_reason only asks and keeps nothing, whereas take_update_hold asks again and
 * then takes both locks for real. The resulting UpdateHold releases them when it is destroyed.
 */
#include "updates/launcher_update_hold.hpp"

#include "app/game_hooks.hpp"
#include "app/launch_flags.hpp"
#include "install/base/base_install_job.hpp"
#include "launch/process/game_jobs.hpp"
#include "launch/process/game_processes.hpp"

namespace qlm::updates {

// The gate and runtime lock probes keep their default initialisers from the struct.
HoldProbes default_hold_probes() {
  HoldProbes p;
  p.game_running = [] { return app::game_is_running() || launch::job_has_active_processes(); };
  p.game_process_running = [] { return launch::is_game_process_running(); };
  p.base_install_running = [] { return install::base_install_running(); };
  return p;
}

std::optional<std::string> update_hold_reason(bool assume_running_on_error, const HoldProbes& probes) {
  bool game = probes.game_running();
  if (!game) {
    // The process look runs only when the first probe says no. If it fails, the caller's flag
    // decides.
    auto looked = probes.game_process_running();
    game = looked ? *looked : assume_running_on_error;
  }
  const bool installing = probes.base_install_running();
  // An install is named before a game: with both running, the answer is kHoldInstall.
  if (installing) return std::string(kHoldInstall);
  if (game) return std::string(kHoldGame);
  const auto& gate = probes.gate();
  if (gate.launch_preparing() || gate.change_held()) return std::string(kHoldBusy);
  // Only a try: the answer must never wait for a runtime install.
  if (!probes.runtime_lock().try_take()) return std::string(kHoldBusy);
  return std::nullopt;
}

// Exactly one object stays owner, so the flag is lowered once. A moved-from optional still holds a
// value, hence the resets.
UpdateHold::UpdateHold(UpdateHold&& other) noexcept
    : owner_(std::exchange(other.owner_, false)),
      gate_(std::move(other.gate_)),
      lock_(std::move(other.lock_)) {
  other.gate_.reset();
  other.lock_.reset();
}

UpdateHold::~UpdateHold() {
  if (!owner_) return;
  // The flag goes down first, then gate and lock; left to member destruction, the lock would go
  // before the gate.
  app::launcher_update_installing().store(false, std::memory_order_release);
  gate_.reset();
  lock_.reset();
}

[[nodiscard]] std::expected<UpdateHold, app::CodedError> take_update_hold(const HoldProbes& probes) {
  auto& installing = app::launcher_update_installing();
  // Raised before the checks, so there is no gap between a clear answer and the flag. Each refusal
  // lowers it again.
  installing.store(true, std::memory_order_release);
  auto refuse = [&installing](std::string_view code) {
    installing.store(false, std::memory_order_release);
    return std::unexpected(app::CodedError(code));
  };
  if (auto reason = update_hold_reason(true, probes)) return refuse(*reason);
  // Gate first, then the runtime lock, never waiting: no order to deadlock with a launch.
  auto gate = servers::try_prepare_launch(probes.gate());
  if (!gate) return refuse(kHoldBusy);
  auto lock = probes.runtime_lock().try_take();
  if (!lock) return refuse(kHoldBusy);
  return UpdateHold(std::move(*gate), std::move(*lock));
}

}  // namespace qlm::updates
