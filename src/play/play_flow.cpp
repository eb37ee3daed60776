/*
 * Decides whether a game may start now, prepares its files and hands over to the launch driver.
 * run_play_flow passes its heavy work to blocking tasks one at a time and returns at the first
 * refusal. The main game also goes through folder resolution, the overlay check and the starter
 * gate, in that order, since the later steps need the folder and the applied files; other games
 * take a ready table. The overlay hold and the preparation gate belong to run_play_flow and are
 * lent to launch_step, which drops them once the driver has answered.
 */
#include "play/play_flow.hpp"

#include <chrono>

#include "app/log_writer.hpp"
#include "app/ui_locale.hpp"
#include "game_modules/maintenance.hpp"
#include "game_modules/modules_state.hpp"
#include "game_modules/pinned_bases.hpp"
#include "launch/codes/launch_codes.hpp"
#include "launch/graphics/before_play.hpp"
#include "launch/game_settings/capability.hpp"
#include "launch/graphics/graphics_hooks.hpp"
#include "play/game_folder_resolution.hpp"
#include "play/gravewind_starter.hpp"
#include "play/install_status.hpp"
#include "play/launch_driver.hpp"
#include "play/launch_holds.hpp"
#include "play/play_ticket.hpp"
#include "play/running_check.hpp"
#include "app/game_run_notifier.hpp"
#include "launch/process/game_jobs.hpp"
#include "overlay/pre_play.hpp"
#include "overlay/state_folder.hpp"
#include "overlay/update_state.hpp"
#include "qlmid/account_client.hpp"
#include "game_modules/library_state.hpp"
#include "servers/change_gate.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;
// The applied overlay files, open so nothing can change them before the game reads them.
using OverlayHold = overlay::HeldFiles;
using Failure = std::unexpected<app::CodedError>;

Failure fail(std::string_view code) { return std::unexpected(app::CodedError(code)); }
Failure fail(const app::CodedError& error) { return std::unexpected(error); }

// One blocking task of the flow; a task that aborts answers CORE_LAUNCH_SECURE_LAUNCH_TASK.
template <class F>
[[nodiscard]] auto blocking(fw::App& app, F&& work)
    -> std::expected<std::invoke_result_t<F>, app::CodedError> {
  // The outer error stands for the task itself; what the work answers comes back as the value, its
  // own errors included. Callers whose work returns an expected or an optional error therefore
  // test twice.
  auto done = app.runtime().run_blocking(std::forward<F>(work));
  if (!done) return std::unexpected(app::CodedError(kSecureLaunchTask));
  return std::move(*done);
}

// Asked twice by run_play_flow: without a folder before anything is resolved, then with the folder
// the table names. A failed task also refuses play, since the answer is then unknown.
[[nodiscard]] std::expected<void, app::CodedError> running_check(fw::App& app,
                                                                 const std::optional<fs::path>& folder,
                                                                 std::string_view game_id) {
  auto running =
      blocking(app, [folder, game = std::string(game_id)] { return is_game_running_for(folder, game); });
  if (!running) return std::unexpected(running.error());
  if (*running) {
    app::launcher_log("play: refused, the game already runs");
    return std::unexpected(app::CodedError(kAlreadyRunning));
  }
  return {};
}

// The starter file and the program as the launch will use them: the file in its exact form,
// both ready, the applied record's pin as read now.
[[nodiscard]] std::expected<AppliedStarter, app::CodedError> starter_gate(const fs::path& folder) {
  // Read once and returned, so the pins later put into the table come from the same record that
  // starter_status judged.
  const AppliedStarter applied = applied_starter_of(overlay::update_state_folder(), folder);
  std::error_code ec;
  // The starter file is written only next to an existing program. When the program is missing or
  // cannot be looked up, nothing is written and starter_status below gives the verdict.
  if (fs::is_regular_file(folder / "qlm-start.exe", ec)) {
    auto written = write_starter_json(folder);
    if (!written) return std::unexpected(written.error());
    if (*written == StarterWrite::written) app::launcher_log("play: qlm-start.json written");
  }
  if (auto problem = starter_status(folder, applied)) return std::unexpected(*problem);
  return applied;
}

// Runs as one blocking task and answers none on success. It uses run_play_flow's locals by
// reference, so that function must wait for it, as it does.
std::optional<app::CodedError> launch_step(fw::App& app, std::string_view game_id,
                                           const launch::AdapterTable& table,
                                           const launch::CapabilityList& capabilities,
                                           std::optional<OverlayHold>& hold,
                                           std::optional<servers::LaunchPreparation>& gate) {
  const bool main_game = game_id == launch::kGravewindId;
  if (main_game) {
    // Both settings are applied before the driver is called, so they are in place when the program
    // starts. Other games leave them untouched.
    launch::apply_display_mode_before_play();
    launch::apply_graphics_api_before_play(capabilities);
  }
  PlayTicketProvider tickets(app, app.states().get<qlmid::QlmId>(),
                             app.states().get<game_modules::LibraryState>());
  std::optional<platform::UniqueFd> starter_file;
  AdapterLaunchContext context;
  // These two callbacks refer to the local provider, which is fine because the driver calls them
  // only before it returns.
  context.decide_new_game_account = [&](std::string_view id) { return tickets.decide_new_game_account(id); };
  context.issue_play_ticket = [&](std::string_view service, std::string_view platform, bool create) {
    return tickets.issue_play_ticket(service, platform, create);
  };
  context.hold_reason = launch_hold_reason;
  context.bind_job = launch::bind_game_job;
  context.platform = std::string(kTicketPlatform);
  context.hold_starter_file = main_game;
  context.starter_file_slot = &starter_file;
  context.maintenance = [&app](std::string_view id, bool fresh) {
    return play_maintenance_gate(app, id, fresh);
  };
  // The driver copies these two into threads that outlive this function, so they must not refer to
  // its locals; plain functions do not.
  context.job_active = launch::job_has_active_processes;
  context.launch_changed = app::notify_game_run_changed;

  std::optional<app::CodedError> refused;
  // The provider dereferences the account, so the driver is entered only when there is one.
  if (!app.states().get<qlmid::QlmId>()) {
    refused = app::CodedError("CORE_GAME_SESSION_EXPIRED");
  } else if (auto launched = launch_with_adapter(context, table, game_id); !launched) {
    // Only the main game's errors are translated into starter codes; other games report the
    // driver's code unchanged.
    refused = main_game ? starter_error_code(launched.error()) : launched.error();
    app::append_launcher_log("game " + std::string(game_id) + ": Play refused (" + refused->text() + ")");
  }
  // Released on success and refusal alike. The gate goes last, so another preparation cannot begin
  // while this one's files are still held open.
  starter_file.reset();
  hold.reset();
  gate.reset();
  return refused;
}

}  // namespace

std::optional<app::CodedError> play_maintenance_gate(fw::App& app, std::string_view game_id, bool fresh) {
  auto modules = app.states().get<game_modules::ModulesState>();
  if (!modules) return std::nullopt;
  // The fetch result is dropped on purpose: a failed fetch is no refusal in itself, and the check
  // below decides from the module state as it then stands. Without a news base there is no fetch,
  // but the check still runs.
  if (fresh) {
    if (const auto* base =
            game_modules::find_pinned_base(modules->bases(), game_id, game_modules::kNewsContract))
      (void)game_modules::fetch_maintenance_status(modules->maintenance(), base->base, game_id,
                                                   app::current_ui_locale(),
                                                   std::chrono::steady_clock::now());
  }
  // A bare code ("CORE_GAME_MAINTENANCE").
  auto blocked =
      game_modules::check_maintenance_before_play(*modules, game_id, std::chrono::steady_clock::now());
  if (!blocked) return std::nullopt;
  return app::CodedError(*blocked);
}

[[nodiscard]] std::expected<void, app::CodedError> run_play_flow(fw::App& app, std::string_view game_id) {
  const std::string game(game_id);
  const bool main_game = game == launch::kGravewindId;

  // No fetch here, so a known maintenance refuses early; the launch driver asks again with a fresh
  // state just before the ticket.
  if (auto blocked = play_maintenance_gate(app, game, false)) return fail(*blocked);
  if (auto first = running_check(app, std::nullopt, game); !first) return fail(first.error());

  launch::AdapterTable table;
  if (main_game) {
    // The game page counts a selected local server's own copy only; Play agrees with it.
    auto local = blocking(app, [] { return selected_local_copy_problem(); });
    if (!local) return fail(local.error());
    if (*local) {
      app::launcher_log("play: refused, the selected local server has no copy of its own (" +
                        (*local)->text() + ")");
      return fail(**local);
    }
    auto resolved = blocking(app, [&app] { return resolve_game_folder_for_play(app); });
    if (!resolved) return fail(resolved.error());
    if (!*resolved) return fail(resolved->error());
    table = std::move(**resolved);
  } else {
    table = play_adapter_table();
  }
  // Repeated because the table may now name a game folder, which the first check did not have.
  if (auto second = running_check(app, adapter_game_folder(table), game); !second)
    return fail(second.error());

  // Stays empty for other games and when the overlay has nothing to hold. Once filled, it must
  // last until the driver has answered.
  std::optional<OverlayHold> hold;
  if (main_game) {
    const auto folder = adapter_game_folder(table);
    app::launcher_log(std::string("play: production=true launch folder=") +
                      (folder ? "known" : "none (overlay skipped)"));
    // Without the update controller (a host that has none) the overlay is off and nothing is held.
    auto update = app.states().get<overlay::UpdateState>();
    auto checked = blocking(app, [update, folder]() -> overlay::PlayCheck {
      // An empty hold counts as success, so a missing folder or controller skips the overlay and
      // does not stop play.
      if (!folder || !update) return std::optional<OverlayHold>();
      return overlay::before_play(update->controller, *folder);
    });
    if (!checked) return fail(checked.error());
    if (!*checked) {
      app::launcher_log("play: before_play refused (" +
                        std::string(launch::before_play_refusal_code(checked->error().text())) + ")");
      return fail(checked->error());
    }
    hold = std::move(**checked);
    app::launcher_log(hold ? "play: before_play ok, overlay held"
                           : "play: before_play ok, overlay off or nothing applied");

    // Without a folder the gate is skipped and the table keeps the pins it was resolved with.
    if (folder) {
      auto starter = blocking(app, [folder] { return starter_gate(*folder); });
      if (!starter) return fail(starter.error());
      if (!*starter) {
        app::launcher_log("play: starter gate refused (" + starter->error().text() + ")");
        return fail(starter->error());
      }
      // The table is built anew so the driver matches the starter against the pins the gate has
      // just read, after before_play had its chance to act on the folder.
      table = game_adapter_table(*folder, starter_pins(**starter));
    }
  }

  // The driver would refuse a missing row with the same code; testing here avoids taking the
  // preparation gate for nothing.
  if (!launch::find_game_adapter(table, game)) return fail(kLaunchDisabled);
  // No gate means a preparation is already under way. It is taken after the long checks, so a
  // refusal in those never occupies it.
  auto gate = servers::try_prepare_launch();
  if (!gate) return fail(kAlreadyPreparing);

  launch::CapabilityList capabilities;
  if (main_game) {
    auto caps = blocking(app, [&app] { return launch::runtime_capabilities(app); });
    // A failed read leaves the list empty and play goes on; capabilities serve only the graphics
    // setting.
    if (caps) capabilities = std::move(*caps);
  }

  auto launched =
      app.runtime().run_blocking([&] { return launch_step(app, game, table, capabilities, hold, gate); });
  // Whatever became of the task, nothing it held outlives the flow.
  hold.reset();
  gate.reset();
  // A task that failed to complete and a launch that was refused are told apart: the first gets
  // the general task code, the second keeps its own.
  if (!launched) return fail(kSecureLaunchTask);
  if (*launched) return fail(**launched);

  (void)app.runtime().run_blocking([link = app.link(), folder = adapter_game_folder(table)] {
    // The game has already started, so the watcher's result is ignored and cannot turn a
    // successful launch into an error.
    return start_game_run_watch(link, game_exe_candidates(folder));
  });
  return {};
}

}  // namespace qlm::play
