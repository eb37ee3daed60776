#pragma once
// The one-time slots through which the graphics settings reach the update controller and the
// runtime updates, which are built later and fill them once at setup. Empty: no overlay is known
// to be applied and no runtime manifest speaks, so the runtime offers no capabilities.
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/once_slot.hpp"
#include "launch/game_settings/capability.hpp"

namespace qlm::launch {

struct GraphicsHooks {
  // The capability names of the overlay release applied in the game folder (blocking; takes the
  // controller's own lock; an empty list when no folder, channel or matching release is known).
  fw::OnceSlot<std::vector<std::string>(fw::App&)> applied_overlay_capabilities;
  // The signed capability list of the runtime installed for the selected server (blocking; asks
  // the game backend for the channel's runtime manifest): none while no manifest can be had.
  fw::OnceSlot<std::optional<std::vector<std::string>>(fw::App&)> signed_runtime_capabilities;
};

GraphicsHooks& graphics_hooks();

// The capability list of the runtime installed in the game folder, asked afresh on each call
// (blocking: run it on the blocking pool): the signed list of the selected server's runtime
// manifest when one can be had, else the names of the applied overlay release. Never fails:
// without an answer the list is empty.
CapabilityList runtime_capabilities(fw::App& app);

}  // namespace qlm::launch
