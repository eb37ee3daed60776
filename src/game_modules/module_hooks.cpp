#include "game_modules/module_hooks.hpp"

namespace qlm::game_modules {

ModuleHooks& module_hooks() {
  static ModuleHooks hooks;
  return hooks;
}

std::optional<std::string> installed_overlay_version() {
  if (const auto* fn = module_hooks().installed_overlay_version.get()) return (*fn)();
  return std::nullopt;
}

}  // namespace qlm::game_modules
