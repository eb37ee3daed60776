#include "commands/account_hooks.hpp"

#include <system_error>
#include <thread>

#include "platform/named_thread.hpp"

namespace qlm::commands {

AccountHooks& account_hooks() {
  static AccountHooks hooks;
  return hooks;
}

void start_overlay_consent_thread() {
  try {
    std::thread([] {
      platform::name_this_thread("overlay-consent");
      run_hook(account_hooks().consent_update_step);
    }).detach();
  } catch (const std::system_error&) {
    // Nothing waits for the consent step; a thread that cannot start is simply not run.
  }
}

}  // namespace qlm::commands
