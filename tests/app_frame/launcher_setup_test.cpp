// The launcher's own setup, as the program builds it: every subsystem's step and managed state is
// filled, the twelve states stand in their order, and every one-time slot through which an earlier
// layer reaches a later one is filled once setup has run.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/game_hooks.hpp"
#include "app/game_run_notifier.hpp"
#include "app/managed_states.hpp"
#include "app_frame/frame_app.hpp"
#include "game_modules/module_hooks.hpp"
#include "install/base/base_install_hooks.hpp"
#include "launch/adapters/adapter_records.hpp"
#include "launch/graphics/graphics_hooks.hpp"
#include "main/run.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"
#include "support/thread_name.hpp"

namespace qlm {
namespace {

std::size_t threads_named(const std::string& name) {
  const auto names = test::process_thread_names();
  return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

// The data folders of one test.
struct Folders {
  Folders() {
    env_.set("LOCALAPPDATA", (dir_.path() / "local").string());
    env_.set("APPDATA", (dir_.path() / "roaming").string());
    env_.unset("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
  }
  test::TempFolder dir_;
  test::EnvGuard env_;
};

// The launcher's setup runs once per process: it fills the process's slots with its application
// and starts threads that live on, so each test of it runs in a process of its own.
QLM_OWN_PROCESS_TEST(LauncherSetup, EveryStepStateAndSlotIsFilled) {
  Folders folders;
  auto plan = main::launcher_setup_plan({"launcher"});
  plan->take_install_lock = false;

  // Every step of the plan and every managed state has its subsystem's entry.
  EXPECT_EQ(plan->empty_steps(), std::vector<std::string>{});

  // The overlay scheduler starts only once the base install's queue items stand. (The thread
  // names itself as soon as it runs; an earlier test's scheduler may still run in this process.)
  const std::size_t schedulers = threads_named("overlay-schedul");
  bool scheduler_before_items = true;
  auto items = plan->base_install_items;
  plan->base_install_items = [&](fw::App& a) {
    scheduler_before_items = threads_named("overlay-schedul") > schedulers;
    items(a);
  };

  app::ExitSequence seq;
  test::FrameApp host(seq, [&plan](fw::App& a) { return app::setup_app(a, *plan); });
  ASSERT_EQ(host.setup_error(), "");
  EXPECT_FALSE(scheduler_before_items);
  EXPECT_TRUE(test::eventually([&] { return threads_named("overlay-schedul") > schedulers; }));

  EXPECT_EQ(host.app().states().order(),
            std::vector<std::string>(app::kManagedStateOrder.begin(), app::kManagedStateOrder.end()));

  struct Slot {
    std::string name;
    bool filled;
  };
  const auto& game = app::game_hooks();
  const auto& install = install::base_install_hooks();
  const auto& adapter = launch::game_hook_slots();
  const Slot slots[] = {
      {"game_running", game.game_running.filled()},
      {"running_game_pid", game.running_game_pid.filled()},
      {"terminate_game_jobs", game.terminate_game_jobs.filled()},
      {"stop_guard_loop", game.stop_guard_loop.filled()},
      {"clear_guard_state", game.clear_guard_state.filled()},
      {"spawn_first_run_thread", game.spawn_first_run_thread.filled()},
      {"selected_server_key", game.selected_server_key.filled()},
      {"speed_limit", install.speed_limit.filled()},
      {"after_base_install", install.after_base_install.filled()},
      {"installed_overlay_version", game_modules::module_hooks().installed_overlay_version.filled()},
      {"adapter_exit", adapter.adapter_exit.filled()},
      {"game_started", adapter.game_started.filled()},
      {"applied_overlay_capabilities", launch::graphics_hooks().applied_overlay_capabilities.filled()},
      {"signed_runtime_capabilities", launch::graphics_hooks().signed_runtime_capabilities.filled()},
      // A second filling is refused once setup filled it.
      {"game_run_notifier", !app::set_game_run_notifier([] {})},
  };
  for (const auto& slot : slots)
    EXPECT_TRUE(slot.filled) << slot.name << " is left empty by the launcher's setup";
}

QLM_OWN_PROCESS_TEST(LauncherSetup, ARefusedMainWindowLeavesTheStatesAndTheSchedulerStanding) {
  Folders folders;
  folders.env_.set("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--remote-debugging-port=9222");
  auto plan = main::launcher_setup_plan({"launcher"});
  plan->take_install_lock = false;
  bool guard_started = false;
  plan->start_guard_loop = [&](fw::App&) { guard_started = true; };
  const std::size_t schedulers = threads_named("overlay-schedul");
  app::ExitSequence seq;
  test::FrameApp host(seq, [&plan](fw::App& a) { return app::setup_app(a, *plan); });
  EXPECT_EQ(host.setup_error(), "a DevTools port is open: this build does not start with one");
  EXPECT_EQ(host.app().states().order().size(), app::kManagedStateOrder.size());
  EXPECT_TRUE(test::eventually([&] { return threads_named("overlay-schedul") > schedulers; }));
  EXPECT_FALSE(guard_started);
}

}  // namespace
}  // namespace qlm
