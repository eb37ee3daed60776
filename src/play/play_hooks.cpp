/*
 * Holds the one set of hooks the process shares, created on first use.
 */
#include "play/play_hooks.hpp"

namespace qlm::play {

PlayHooks& play_hooks() {
  static PlayHooks hooks;
  return hooks;
}

}  // namespace qlm::play
