#pragma once
// The one place that fills the process-wide slots: each is a call a lower floor makes to a higher
// one (the frame to the game process layer, the base install and the game settings to the update
// controller, ...), which the lower floor cannot name. Everything else reaches the services built
// later as managed states.
#include <memory>

#include "framework/app.hpp"

namespace qlm::overlay {
struct UpdateState;
}

namespace qlm::main {

// The frame's game hooks (the game process layer, the first run, the selected server) and the
// session-log mirror of the log writers; later calls do nothing.
void wire_frame_slots();
// The game-run notifier over this application.
void wire_game_run_notifier(fw::App& app);
// What the lower floors ask of the update controller: the base install's speed limit and
// follow-up, the game version's overlay version, the graphics capabilities and the play flow's
// start and exit of a game.
void wire_update_controller_slots(const std::shared_ptr<overlay::UpdateState>& state);

}  // namespace qlm::main
