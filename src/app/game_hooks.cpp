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

}  // namespace qlm::app
