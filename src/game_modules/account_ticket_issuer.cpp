/*
 * Serves the module session from the account: a ticket request becomes a launch ticket of the
 * "module" kind, and account errors are reduced to two module failures.
 */
#include "game_modules/account_ticket_issuer.hpp"

namespace qlm::game_modules {

std::optional<std::string> AccountTicketIssuer::module_session_account_id() {
  return (*account_)->current_account_id();
}

ModuleResult<ModuleTicket> AccountTicketIssuer::issue_module_ticket(std::string_view game_id) {
  auto ticket = (*account_)->create_launch_ticket(game_id, "windows", false, "module");
  if (!ticket) {
    // Outdated consent is kept apart, with status 403; every other account error becomes
    // session_unavailable.
    if (ticket.error().code == "AUTH_CONSENT_REQUIRED")
      return module_failure(module_code::consent_outdated, 403);
    return module_failure(module_code::session_unavailable);
  }
  return ModuleTicket{std::move(ticket->ticket), std::move(ticket->device_id)};
}

bool AccountTicketIssuer::module_consent_outdated() {
  return (*account_)->has_consent_outdated_restriction();
}

}  // namespace qlm::game_modules
