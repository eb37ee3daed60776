/*
 * Answers from the exit sequence and from one atomic flag that callers share.
 */
#include "app/launch_flags.hpp"

#include "app/exit_sequence.hpp"

namespace qlm::app {

bool launcher_closing() { return exit_sequence().exit_started(); }

std::atomic<bool>& launcher_update_installing() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace qlm::app
