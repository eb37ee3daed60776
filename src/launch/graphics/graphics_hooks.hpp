#pragma once
// The one-time slot through which the graphics settings reach the update controller, which is
// built later and fills it once at setup. Empty: no overlay is known to be applied, so the
// runtime offers no capabilities.
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/once_slot.hpp"

namespace qlm::launch {

struct GraphicsHooks {
  // The capability names of the overlay release applied in the game folder (blocking; takes the
  // controller's own lock; an empty list when no folder, channel or matching release is known).
  fw::OnceSlot<std::vector<std::string>(fw::App&)> applied_overlay_capabilities;
};

GraphicsHooks& graphics_hooks();

}  // namespace qlm::launch
