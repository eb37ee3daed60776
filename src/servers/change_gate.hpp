#pragma once
// The process-wide change gate: one permit, taken without waiting by a server or folder change,
// the play flow and direct start, the base install, the game settings writer, the update
// controller and the launcher update hold. Whoever holds it, its preparing flag is raised for as
// long as the permit lives (the launcher update hold reads it); a server or folder change also
// sets the held flag.
#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "app/coded_error.hpp"

namespace qlm::servers {

class ServerChangeGuard;

class ChangeGate {
 public:
  // The one permit; given back when dropped.
  class Permit {
   public:
    Permit(Permit&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
    Permit& operator=(Permit&&) = delete;
    ~Permit() {
      if (!gate_) return;
      gate_->preparing_.store(false, std::memory_order_release);
      gate_->taken_.store(false, std::memory_order_release);
    }

   private:
    friend class ChangeGate;
    explicit Permit(ChangeGate* gate) : gate_(gate) {}
    ChangeGate* gate_;
  };

  // The permit at once with the preparing flag raised, or none when another holder has it: the
  // one way to take the gate.
  std::optional<Permit> try_acquire();
  // A server or folder change holds the permit now.
  bool change_held() const noexcept { return held_.load(std::memory_order_acquire); }
  // Someone prepares a launch, or work that must not overlap one, under the permit now.
  bool launch_preparing() const noexcept { return preparing_.load(std::memory_order_acquire); }

 private:
  friend class ServerChangeGuard;
  friend std::expected<ServerChangeGuard, app::CodedError> acquire_server_change_guard(
      ChangeGate&, const std::function<bool()>&);
  std::atomic<bool> taken_{false};
  std::atomic<bool> held_{false};
  std::atomic<bool> preparing_{false};
};

// The process's gate.
ChangeGate& change_gate();

// The permit as a server or folder change holds it; dropping it clears the held flag, then
// returns the permit.
class ServerChangeGuard {
 public:
  ServerChangeGuard(ServerChangeGuard&& other) noexcept
      : gate_(std::exchange(other.gate_, nullptr)), permit_(std::move(other.permit_)) {}
  ServerChangeGuard& operator=(ServerChangeGuard&&) = delete;
  ~ServerChangeGuard() {
    if (gate_) gate_->held_.store(false, std::memory_order_release);
  }

 private:
  friend std::expected<ServerChangeGuard, app::CodedError> acquire_server_change_guard(
      ChangeGate&, const std::function<bool()>&);
  ServerChangeGuard(ChangeGate* gate, ChangeGate::Permit permit) : gate_(gate), permit_(std::move(permit)) {}
  ChangeGate* gate_;
  ChangeGate::Permit permit_;
};

// The permit as the play flow and the launcher update hold keep it while they prepare.
using LaunchPreparation = ChangeGate::Permit;

// The permit at once with the preparing flag set, or none while another holder has it.
std::optional<LaunchPreparation> try_prepare_launch(ChangeGate& gate = change_gate());

// Whether a game runs or is being started (the play flow's run state or a live game job).
bool game_running_or_starting();

// CORE_SERVERS_PREPARING_LAUNCH when the permit is taken; CORE_INSTALL_CLOSE_BEFORE_SERVERS (the
// permit given back) while a game runs or starts.
[[nodiscard]] std::expected<ServerChangeGuard, app::CodedError> acquire_server_change_guard(
    ChangeGate& gate = change_gate(), const std::function<bool()>& running = game_running_or_starting);

// The guard when the change of `id` touches the game that would be started: the selected server,
// or "official" while the selected realm plays from the official install. None otherwise.
[[nodiscard]] std::expected<std::optional<ServerChangeGuard>, app::CodedError>
guard_server_change_if_selected(const std::filesystem::path& folder, std::string_view id,
                                ChangeGate& gate = change_gate(),
                                const std::function<bool()>& running = game_running_or_starting);

// The server side of pick_install_path, after the player chose `exe` for server `id`: the guard
// when the change concerns the selected server, then set_server_game_folder; the guard is
// released on every path.
[[nodiscard]] std::expected<void, app::CodedError> store_chosen_game_folder(
    const std::filesystem::path& data_dir, std::string_view id, const std::filesystem::path& exe,
    ChangeGate& gate = change_gate(), const std::function<bool()>& running = game_running_or_starting);

}  // namespace qlm::servers
