#include "servers/change_gate.hpp"

#include "app/game_hooks.hpp"
#include "servers/server_address.hpp"
#include "servers/server_list_file.hpp"
#include "servers/server_resolution.hpp"

namespace qlm::servers {

std::optional<ChangeGate::Permit> ChangeGate::try_acquire() {
  bool expected = false;
  if (!taken_.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return std::nullopt;
  preparing_.store(true, std::memory_order_release);
  return Permit(this);
}

ChangeGate& change_gate() {
  static ChangeGate gate;
  return gate;
}

std::optional<LaunchPreparation> try_prepare_launch(ChangeGate& gate) { return gate.try_acquire(); }

bool game_running_or_starting() { return app::game_is_running(); }

[[nodiscard]] std::expected<ServerChangeGuard, app::CodedError> acquire_server_change_guard(
    ChangeGate& gate, const std::function<bool()>& running) {
  auto permit = gate.try_acquire();
  if (!permit) return std::unexpected(app::CodedError{"CORE_SERVERS_PREPARING_LAUNCH"});
  gate.held_.store(true, std::memory_order_release);
  ServerChangeGuard guard(&gate, std::move(*permit));
  // Checked while the permit is held, so no launch can begin between the check and the change.
  if (running && running()) {
    return std::unexpected(app::CodedError{"CORE_INSTALL_CLOSE_BEFORE_SERVERS"});
  }
  return guard;
}

[[nodiscard]] std::expected<std::optional<ServerChangeGuard>, app::CodedError>
guard_server_change_if_selected(const std::filesystem::path& folder, std::string_view id, ChangeGate& gate,
                                const std::function<bool()>& running) {
  const StoredServers list = load_servers_file_in(folder);
  const std::string selected = effective_selection(list);
  bool concerned = id == selected;
  if (!concerned && id == kOfficialId) {
    const auto* entry = find_entry(list, selected);
    concerned = entry && entry->kind == ServerKind::ashveil_realm && !entry->game_exe_path;
  }
  if (!concerned) return std::optional<ServerChangeGuard>{};
  auto guard = acquire_server_change_guard(gate, running);
  if (!guard) return std::unexpected(guard.error());
  return std::optional<ServerChangeGuard>(std::move(*guard));
}

[[nodiscard]] std::expected<void, app::CodedError> store_chosen_game_folder(
    const std::filesystem::path& data_dir, std::string_view id, const std::filesystem::path& exe,
    ChangeGate& gate, const std::function<bool()>& running) {
  auto guard = guard_server_change_if_selected(data_dir, id, gate, running);
  if (!guard) return std::unexpected(guard.error());
  return set_server_game_folder(data_dir, id, exe);
}

}  // namespace qlm::servers
