/*
 * Keeps one callback for the process, which the play flow calls without knowing the application or
 * its window.
 */
#include "app/game_run_notifier.hpp"

#include "app/main_window.hpp"
#include "framework/once_slot.hpp"

namespace qlm::app {
namespace {

fw::OnceSlot<void()>& notifier_slot() {
  static auto* slot = new fw::OnceSlot<void()>();  // called from threads that may outlive teardown
  return *slot;
}

}  // namespace

void emit_game_run_changed(fw::App& app) {
  // Without the window the event is dropped, not kept for a window built later.
  if (!app.window(kMainLabel)) return;
  app.emit_to(kMainLabel, kGameRunChangedEvent, fw::Json(nullptr));
}

bool set_game_run_notifier(std::function<void()> notifier) {
  return notifier_slot().fill(std::move(notifier));
}

void notify_game_run_changed() {
  if (const auto* notify = notifier_slot().get()) (*notify)();
}

}  // namespace qlm::app
