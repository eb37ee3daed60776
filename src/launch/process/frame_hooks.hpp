#pragma once
// What the application frame's game hooks answer about the game process layer: whether a game
// runs (the exit refusal, the window rebuild, the server change gate).
namespace qlm::launch {

// A directly started game runs or is being started, a launch through the starter is being
// prepared or is recorded, or a game job still has a live process.
bool game_runs_or_starts();

}  // namespace qlm::launch
