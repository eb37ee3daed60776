#include "launch/play/play_hooks.hpp"

namespace qlm::launch {

PlayHooks& play_hooks() {
  static PlayHooks hooks;
  return hooks;
}

}  // namespace qlm::launch
