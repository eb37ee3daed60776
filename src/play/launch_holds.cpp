/*
 * Looks at three launcher-wide conditions anew on each call and remembers nothing, so the launch
 * driver can ask right before the start.
 */
#include "play/launch_holds.hpp"

#include "app/launch_flags.hpp"
#include "install/base/base_install_job.hpp"

namespace qlm::play {

std::optional<app::CodedError> launch_hold_reason() {
  if (app::launcher_closing()) return app::CodedError(kLauncherClosing);
  if (app::launcher_update_installing().load(std::memory_order_acquire))
    return app::CodedError(kUpdateInstalling);
  if (install::base_install_running()) return app::CodedError(kInstallWaitPlay);
  return std::nullopt;
}

}  // namespace qlm::play
