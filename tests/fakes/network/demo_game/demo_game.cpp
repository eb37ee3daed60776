// The demo network's stand-in game: published as the overlay's starter program, it announces the
// game's start the way the starter does, plays for a few seconds and ends cleanly, so Play, the
// running game and the recent sessions can be seen without the real game.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main() {
  std::puts("game-started");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(QLM_DEMO_GAME_SECONDS));
  return 0;
}
