#include "app/setup_app.hpp"

#include <algorithm>

#include "app/app_data_dir.hpp"
#include "app/first_run_state.hpp"
#include "app/game_hooks.hpp"
#include "app/install_lock.hpp"
#include "app/main_window.hpp"
#include "app/ui_locale.hpp"

namespace qlm::app {
namespace {

void run_step(const std::function<void(fw::App&)>& step, fw::App& app) {
  if (step) step(app);
}

}  // namespace

SetupPlan default_setup_plan(std::vector<std::string> args) {
  SetupPlan plan;
  plan.args = std::move(args);
  const bool first_run = parse_first_run_arg(plan.args);
  plan.states.fill("FirstRunState", [first_run](fw::App& app) {
    app.states().manage<FirstRunState>(std::make_shared<FirstRunState>(first_run), "FirstRunState");
  });
  return plan;
}

std::vector<std::string> SetupPlan::empty_steps() const {
  std::vector<std::string> empty;
  auto note = [&empty](const std::function<void(fw::App&)>& step, const char* name) {
    if (!step) empty.emplace_back(name);
  };
  note(launcher_update_record_at_start, "launcher_update_record_at_start");
  note(migrate_servers_file, "migrate_servers_file");
  const auto filled = states.filled();
  for (auto name : kManagedStateOrder)
    if (std::find(filled.begin(), filled.end(), name) == filled.end())
      empty.push_back("state " + std::string(name));
  note(base_install_items, "base_install_items");
  note(start_update_scheduler, "start_update_scheduler");
  note(set_game_run_notifier, "set_game_run_notifier");
  note(remove_stale_card_profiles, "remove_stale_card_profiles");
  note(finish_graphics_save, "finish_graphics_save");
  note(runtime_prefetch_task, "runtime_prefetch_task");
  note(start_guard_loop, "start_guard_loop");
  note(game_files_warm_up, "game_files_warm_up");
  return empty;
}

[[nodiscard]] std::expected<void, std::string> setup_app(fw::App& app, const SetupPlan& plan) {
  if (plan.take_install_lock) install_lock(app.context().package.identifier);
  run_step(plan.launcher_update_record_at_start, app);
  run_step(plan.migrate_servers_file, app);
  plan.states.run(app);
  run_step(plan.base_install_items, app);
  run_step(plan.start_update_scheduler, app);
  run_step(plan.set_game_run_notifier, app);
  run_step(plan.remove_stale_card_profiles, app);
  run_step(plan.finish_graphics_save, app);
  if (auto window = create_main_window(app); !window) return window;
  if (auto folder = app_data_dir()) load_ui_locale(*folder);
  if (const auto* spawn = game_hooks().spawn_first_run_thread.get())
    (*spawn)(app, parse_first_run_arg(plan.args));
  run_step(plan.runtime_prefetch_task, app);
  run_step(plan.start_guard_loop, app);
  run_step(plan.game_files_warm_up, app);
  return {};
}

}  // namespace qlm::app
