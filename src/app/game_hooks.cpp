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

void set_game_hooks(std::function<void(std::string_view, std::uint32_t)> exit_hook,
                    std::function<void(std::string_view)> started_hook) {
  (void)game_hooks().game_exit.fill(std::move(exit_hook));
  (void)game_hooks().game_started.fill(std::move(started_hook));
}

void notify_game_exit(std::string_view game_id, std::uint32_t exit_code) {
  if (const auto* hook = game_hooks().game_exit.get()) (*hook)(game_id, exit_code);
}

void notify_game_started(std::string_view game_id) {
  if (const auto* hook = game_hooks().game_started.get()) (*hook)(game_id);
}

}  // namespace qlm::app
