#include "game_modules/module_status.hpp"

namespace qlm::game_modules {

std::string_view module_status_word(ModuleStatus status) noexcept {
  switch (status) {
    case ModuleStatus::ok:
      return "ok";
    case ModuleStatus::not_served:
      return "notServed";
    default:
      return "notConfigured";
  }
}

}  // namespace qlm::game_modules
