#include "launch/graphics/graphics_hooks.hpp"

namespace qlm::launch {

GraphicsHooks& graphics_hooks() {
  static GraphicsHooks hooks;
  return hooks;
}

}  // namespace qlm::launch
