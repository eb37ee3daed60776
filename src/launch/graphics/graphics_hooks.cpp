#include "launch/graphics/graphics_hooks.hpp"

namespace qlm::launch {

GraphicsHooks& graphics_hooks() {
  static GraphicsHooks hooks;
  return hooks;
}

CapabilityList runtime_capabilities(fw::App& app) {
  // A failing question gives no capabilities, never a failed command.
  try {
    // The runtime's signed list decides once its manifest speaks; until a backend publishes one
    // the applied overlay's names stand for the runtime.
    if (const auto* signed_list = graphics_hooks().signed_runtime_capabilities.get()) {
      if (auto names = (*signed_list)(app)) return normalize_capability_names(*names);
    }
    if (const auto* source = graphics_hooks().applied_overlay_capabilities.get())
      return normalize_capability_names((*source)(app));
  } catch (...) {
  }
  return {};
}

}  // namespace qlm::launch
