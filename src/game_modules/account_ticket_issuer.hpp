/*
 * Adapts the shared account object to the ticket issuer interface, holding no state of its own
 * beyond that pointer.
 */
#pragma once
// The module session's issuer over the account state.
#include <memory>

#include "game_modules/module_credentials.hpp"
#include "qlmid/account_client.hpp"

namespace qlm::game_modules {

class AccountTicketIssuer final : public ModuleTicketIssuer {
 public:
  // The account must not be null: the methods dereference it without a check.
  explicit AccountTicketIssuer(std::shared_ptr<qlmid::QlmId> account) : account_(std::move(account)) {}
  std::optional<std::string> module_session_account_id() override;
  [[nodiscard]] ModuleResult<ModuleTicket> issue_module_ticket(std::string_view game_id) override;
  bool module_consent_outdated() override;

 private:
  std::shared_ptr<qlmid::QlmId> account_;
};

}  // namespace qlm::game_modules
