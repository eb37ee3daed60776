/*
 * Holds the process's one set of hooks and answers false or 0 while the slot asked for is empty.
 */
#include "app/game_hooks.hpp"

namespace qlm::app {

GameHooks& game_hooks() {
  static GameHooks hooks;
  return hooks;
}

bool game_is_running() {
  const auto* running = game_hooks().game_running.get();
  return running && (*running)();
}

std::uint32_t running_game_pid_now() {
  const auto* pid = game_hooks().running_game_pid.get();
  return pid ? (*pid)() : 0;
}

}  // namespace qlm::app
