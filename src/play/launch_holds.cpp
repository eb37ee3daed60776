#include "play/launch_holds.hpp"

#include "app/launch_flags.hpp"
#include "install/base/base_install_job.hpp"

namespace qlm::play {

std::optional<std::string> launch_hold_reason() {
  if (app::launcher_closing()) return std::string(kLauncherClosing);
  if (app::launcher_update_installing().load(std::memory_order_acquire))
    return std::string(kUpdateInstalling);
  if (install::base_install_running()) return std::string(kInstallWaitPlay);
  return std::nullopt;
}

}  // namespace qlm::play
