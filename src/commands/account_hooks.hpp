#pragma once
// The process-wide slots through which the account commands reach the states built later (the
// module session, the social lists, the card window, the update controller). Each subsystem fills
// its slots once; an empty slot (a test's host without that subsystem) leaves nothing to reset
// or refresh.
#include "framework/once_slot.hpp"

namespace qlm::commands {

struct AccountHooks {
  // Sign-out: forget the cached module session.
  fw::OnceSlot<void()> reset_module_session;
  // Sign-out: clear the social lists, hidden operations and rate-limit waits.
  fw::OnceSlot<void()> reset_social_state;
  // Sign-out: close the card-payment window and end its card session (returns once closed).
  fw::OnceSlot<void()> close_card_window_on_logout;
  // Consent restored: the module session is tried again at once.
  fw::OnceSlot<void()> clear_module_session_backoff;
  // Consent restored: the release channel refresh ("consent") then the update scheduling.
  fw::OnceSlot<void()> consent_update_step;
};

AccountHooks& account_hooks();

// Runs a filled slot; an empty one does nothing.
template <class Slot>
void run_hook(const Slot& slot) {
  if (const auto* fn = slot.get()) (*fn)();
}

// Starts the detached "overlay-consent" thread that runs the update controller's consent step.
// A failure to start it is ignored.
void start_overlay_consent_thread();

}  // namespace qlm::commands
