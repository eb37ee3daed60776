#include "app/second_instance.hpp"

#include "app/event_table.hpp"
#include "app/exit_sequence.hpp"
#include "app/first_run_state.hpp"
#include "app/game_hooks.hpp"
#include "app/main_window.hpp"

namespace qlm::app {

void on_second_instance(fw::App& app, std::vector<std::string> args, std::string /*cwd*/) {
  if (args.size() == 2 && args[1] == kFirstRunArg) {
    if (auto state = app.states().get<FirstRunState>()) state->request();
    app.emit(kFirstRunEvent, fw::Json(std::string(kFirstRunGame)));
    if (const auto* spawn = game_hooks().spawn_first_run_thread.get()) (*spawn)(app, true);
  }
  if (auto main = app.window(kMainLabel)) {
    bring_main_window_to_front(*main);
  } else {
    exit_sequence().rebuild_main_window(app);
  }
}

}  // namespace qlm::app
