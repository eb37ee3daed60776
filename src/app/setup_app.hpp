#pragma once
// The one setup step: install lock, the start-up passes of other subsystems, the twelve managed
// states in their fixed order, the main window, the interface locale and the long-lived work.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "app/managed_states.hpp"
#include "framework/app.hpp"

namespace qlm::app {

// What the subsystems hand to setup (the launcher fills every step; tests leave some empty).
struct SetupPlan {
  std::vector<std::string> args;  // this process's command line after the program path
  bool take_install_lock = true;
  std::function<void(fw::App&)> launcher_update_record_at_start;
  std::function<void(fw::App&)> migrate_servers_file;
  ManagedStatePlan states;
  // After every state is registered: the queue items of the base install (the download queue and
  // the update controller's item exist by then).
  std::function<void(fw::App&)> base_install_items;
  // Then the overlay scheduler (its thread and the game hooks), after those items.
  std::function<void(fw::App&)> start_update_scheduler;
  std::function<void(fw::App&)> set_game_run_notifier;
  std::function<void(fw::App&)> remove_stale_card_profiles;
  // Finishes a graphics save a kill cut short, or removes its temporaries.
  std::function<void(fw::App&)> finish_graphics_save;
  std::function<void(fw::App&)> runtime_prefetch_task;
  std::function<void(fw::App&)> start_guard_loop;
  std::function<void(fw::App&)>
      game_files_warm_up;  // starts only when the selected server names an executable

  // The names of the steps and managed states left empty, in setup order.
  std::vector<std::string> empty_steps() const;
};

// The entry of FirstRunState, which this frame builds itself, is filled here.
SetupPlan default_setup_plan(std::vector<std::string> args);

// Fails only with the main window's error text.
[[nodiscard]] std::expected<void, std::string> setup_app(fw::App& app, const SetupPlan& plan);

}  // namespace qlm::app
