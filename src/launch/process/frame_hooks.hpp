#pragma once
// What the application frame asks of the game process layer, filled once during setup: whether
// a game runs (the exit refusal, the window rebuild, the server change gate), ending the game
// jobs, stopping and clearing the guard loop, and the session-log mirror of the log writers.
namespace qlm::launch {

// A directly started game runs or is being started, a launch through the starter is being
// prepared or is recorded, or a game job still has a live process.
bool game_runs_or_starts();

// Fills the frame's game hooks and installs the session-log mirror; later calls do nothing.
void fill_frame_game_hooks();

}  // namespace qlm::launch
