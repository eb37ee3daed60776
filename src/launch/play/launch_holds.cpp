#include "launch/play/launch_holds.hpp"

#include "app/exit_sequence.hpp"

namespace qlm::launch {

bool launcher_closing() { return app::exit_sequence().exit_started(); }

// This build has no base install job yet, so none ever runs.
bool base_install_running() { return false; }

std::optional<std::string> launch_hold_reason() {
  if (launcher_closing()) return std::string(kLauncherClosing);
  if (base_install_running()) return std::string(kInstallWaitPlay);
  return std::nullopt;
}

}  // namespace qlm::launch
