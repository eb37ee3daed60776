#include "launch/foreground/foreground.hpp"

#include "app/main_window.hpp"

namespace qlm::launch {

std::atomic<bool>& launcher_minimised_for_game() {
  static std::atomic<bool> flag{false};
  return flag;
}

void restore_launcher_after_game(fw::App* app) {
  const bool minimised_here = launcher_minimised_for_game().exchange(false);
  if (!app) return;
  // Window requests belong to the main thread.
  app->post_main([app, minimised_here] {
    auto window = app->window(app::kMainLabel);
    if (!window) return;
    // A window the player restored meanwhile, or one the hand-over did not minimise, stays as it is.
    if (minimised_here && window->state().minimized) app::bring_main_window_to_front(*window);
  });
}

}  // namespace qlm::launch
