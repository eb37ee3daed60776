/*
 * Connects process-wide hook slots to the launch, install, server and overlay code by storing
 * small lambdas in them. The lambdas look up their answers when a slot is called, not while it is
 * wired. The frame slots need no application; the notifier reaches one through its link, and the
 * update slots work on the controller taken from the update state.
 */
#include "main/wiring.hpp"

#include "app/app_data_dir.hpp"
#include "app/game_hooks.hpp"
#include "app/game_run_notifier.hpp"
#include "game_modules/module_hooks.hpp"
#include "install/base/base_install_hooks.hpp"
#include "install/first_run/first_run.hpp"
#include "launch/adapters/adapter_records.hpp"
#include "launch/graphics/graphics_hooks.hpp"
#include "launch/guard_loop/guard_loop.hpp"
#include "launch/process/frame_hooks.hpp"
#include "launch/process/game_jobs.hpp"
#include "launch/process/running_game.hpp"
#include "launch/process/session_log_mirror.hpp"
#include "overlay/pre_play.hpp"
#include "overlay/update_state.hpp"
#include "overlay/update_threads.hpp"
#include "qlm-adopted-feed/payload.hpp"
#include "servers/server_list_file.hpp"
#include "servers/server_resolution.hpp"
#include "updates/runtime_capability_list.hpp"

namespace qlm::main {

void wire_frame_slots() {
  // These lambdas capture nothing, so the slots keep no application or state alive and may be
  // filled before either exists.
  auto& hooks = app::game_hooks();
  (void)hooks.game_running.fill([] { return launch::game_runs_or_starts(); });
  (void)hooks.running_game_pid.fill([] { return launch::running_game_pid().load(); });
  (void)hooks.terminate_game_jobs.fill([](std::uint32_t code) { return launch::terminate_game_jobs(code); });
  (void)hooks.stop_guard_loop.fill([] { launch::guard_stop_requested().store(true); });
  (void)hooks.clear_guard_state.fill([] { launch::stop_guard_loop(); });
  (void)hooks.spawn_first_run_thread.fill(
      [](fw::App& app, bool forced) { install::spawn_first_run_thread(app, forced); });
  // The session history's server: "official", the selected realm's or local server's id.
  (void)hooks.selected_server_key.fill([]() -> std::expected<std::string, app::CodedError> {
    // Resolved at each call rather than once at wiring. A failure of either step goes back to the
    // caller as its error, never as a made-up key.
    auto folder = app::app_data_dir();
    if (!folder) return std::unexpected(folder.error());
    auto scope = servers::selected_session_scope(*folder);
    if (!scope) return std::unexpected(scope.error());
    return *scope;
  });
  launch::install_session_log_mirror();
}

// The stored lambda holds only the link. The inner `app` is the one the link hands over for that
// call, not the reference passed in here.
void wire_game_run_notifier(fw::App& app) {
  // Called from threads that may outlive the application: it is reached only while it stands.
  (void)app::set_game_run_notifier(
      [link = app.link()] { (void)link->with([](fw::App& app) { app::emit_game_run_changed(app); }); });
}

void wire_update_controller_slots(const std::shared_ptr<overlay::UpdateState>& state) {
  // Each lambda keeps its own copy of this handle, and the speed limit one a copy of `prefs`; none
  // captures `state` itself. The limit is loaded per call, so a changed setting needs no new fill.
  const auto controller = state->controller;
  (void)launch::graphics_hooks().applied_overlay_capabilities.fill(
      [controller](fw::App&) { return overlay::applied_capabilities(*controller); });
  (void)launch::graphics_hooks().signed_runtime_capabilities.fill([controller](fw::App& app) {
    // Channel and active server are both read per call, so the lookup uses the values current at
    // that moment.
    const auto channel = feed::channel_name(overlay::update_channel(*controller));
    return updates::signed_runtime_capability_names(updates::default_runtime_parts(&app), channel,
                                                    servers::active_server());
  });
  (void)game_modules::module_hooks().installed_overlay_version.fill(
      [controller] { return overlay::installed_overlay_version(*controller); });
  (void)install::base_install_hooks().speed_limit.fill(
      [prefs = state->prefs] { return prefs->speed_limit.load(); });
  // The base install calls it on its "overlay-after-base" thread.
  (void)install::base_install_hooks().after_base_install.fill(
      [controller](const std::filesystem::path& folder) {
        (void)overlay::after_base_install(controller, folder);
      });
  // The play flow's starter reports its game's start and end to the controller.
  launch::notify_game_hook(
      [controller](const std::string& game_id, std::uint32_t code) {
        overlay::start_overlay_exit_pass(controller, game_id, code);
      },
      [controller](const std::string& game_id) {
        overlay::clear_overlay_backups_on_start(*controller, game_id);
      });
}

}  // namespace qlm::main
