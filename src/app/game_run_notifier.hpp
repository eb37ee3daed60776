#pragma once
// The game-run notifier: the one process-wide slot through which the play flow tells the
// interface that a game it started began running or ended. Setup fills it once with
// emit_game_run_changed over the application; a second filling is discarded.
#include <functional>

#include "app/event_table.hpp"
#include "framework/app.hpp"

namespace qlm::app {

// Emits "game-run-changed" with a null payload to the window "main" (nothing when it is missing).
void emit_game_run_changed(fw::App& app);

// Fills the slot; false (the callback dropped) when it was filled already.
bool set_game_run_notifier(std::function<void()> notifier);
// Calls the notifier when one is set. Safe from any thread.
void notify_game_run_changed();

}  // namespace qlm::app
