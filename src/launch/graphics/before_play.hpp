#pragma once
// The two writes the play flow makes just before it starts the game through its starter program,
// display mode first, then the graphics interface. Neither can stop a launch: each logs what
// happened ("play: " lines in launcher.log) and returns nothing. Blocking; the caller holds the
// launch preparation gate, so a graphics save or restore never writes the same files meanwhile.
#include "launch/game_settings/capability.hpp"

namespace qlm::launch {

// Writes the stored display mode into GameUserSettings.ini; nothing without a stored choice.
void apply_display_mode_before_play();
// Brings Engine.ini's graphics interface in step with the options for the launch's capabilities.
void apply_graphics_api_before_play(const CapabilityList& capabilities);

}  // namespace qlm::launch
