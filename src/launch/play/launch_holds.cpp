#include "launch/play/launch_holds.hpp"

#include "app/exit_sequence.hpp"
#include "install/base/base_install_job.hpp"

namespace qlm::launch {

bool launcher_closing() { return app::exit_sequence().exit_started(); }

bool base_install_running() { return install::base_install_running(); }

std::optional<std::string> launch_hold_reason() {
  if (launcher_closing()) return std::string(kLauncherClosing);
  if (base_install_running()) return std::string(kInstallWaitPlay);
  return std::nullopt;
}

}  // namespace qlm::launch
