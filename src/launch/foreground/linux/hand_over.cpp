/*
 * Clears the minimised flag, so the later restore leaves the window alone.
 */
#include "launch/foreground/foreground.hpp"

namespace qlm::launch {

void hand_over_foreground(fw::App*, platform::NativeFile, std::uint32_t) {
  launcher_minimised_for_game().store(false);
}

}  // namespace qlm::launch
