#pragma once
// When the launcher may update itself: installing ends the running launcher and with it a game
// it started, a base-game download, a launch being prepared or a runtime install. The hold reason
// names what stands in the way; the hold, taken right before the installer, keeps new launches,
// server changes, settings writes and runtime installs out until the install step returns.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "servers/change_gate.hpp"
#include "updates/runtime_lock.hpp"

namespace qlm::updates {

inline constexpr std::string_view kHoldGame = "CORE_UPDATES_HOLD_GAME";
inline constexpr std::string_view kHoldInstall = "CORE_GAME_INSTALL_UPDATE_HOLD";
inline constexpr std::string_view kHoldBusy = "CORE_UPDATES_HOLD_BUSY";

// What the hold asks of its neighbours; the defaults are the launcher's own.
struct HoldProbes {
  // The play flow's run flags or a game job with live processes.
  std::function<bool()> game_running;
  // A look at the system's processes for a running game.
  std::function<std::expected<bool, app::CodedError>()> game_process_running;
  std::function<bool()> base_install_running;
  std::function<servers::ChangeGate&()> gate = []() -> servers::ChangeGate& {
    return servers::change_gate();
  };
  std::function<RuntimeUpdateLock&()> runtime_lock = []() -> RuntimeUpdateLock& {
    return runtime_update_lock();
  };
};
HoldProbes default_hold_probes();

// A hold code, or none. `assume_running_on_error`: what a failed process look counts as.
std::optional<std::string> update_hold_reason(bool assume_running_on_error,
                                              const HoldProbes& probes = default_hold_probes());

// Owns the launch gate (with its preparing flag), the runtime update lock and the raised
// launcher_update_installing flag; dropping it releases all three.
class UpdateHold {
 public:
  UpdateHold(UpdateHold&& other) noexcept;
  UpdateHold& operator=(UpdateHold&&) = delete;
  ~UpdateHold();

 private:
  friend std::expected<UpdateHold, app::CodedError> take_update_hold(const HoldProbes&);
  UpdateHold(servers::LaunchPreparation gate, RuntimeUpdateLock::Guard lock)
      : gate_(std::move(gate)), lock_(std::move(lock)) {}
  bool owner_ = true;
  std::optional<servers::LaunchPreparation> gate_;
  std::optional<RuntimeUpdateLock::Guard> lock_;
};

// Never waits for either lock; a hold code when one is taken or the hold reason names one.
[[nodiscard]] std::expected<UpdateHold, app::CodedError> take_update_hold(
    const HoldProbes& probes = default_hold_probes());

}  // namespace qlm::updates
