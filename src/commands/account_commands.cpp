#include "commands/account_commands.hpp"

#include "qlmid/account_client.hpp"

namespace qlm::commands {
namespace {

using qlmid::QlmId;

fw::CommandDecl cancel_oauth() {
  return fw::CommandDecl{"qlmid_cancel_oauth",
                         fw::CommandKind::sync,
                         {fw::state<QlmId>("state")},
                         [](fw::Call& call) -> fw::CommandResult {
                           call.state<QlmId>("state")->oauth_slot().cancel_waiting();
                           return nullptr;
                         }}
      .replies(fw::reply::null())
      .fails({});
}

fw::CommandDecl cancel_captcha() {
  return fw::CommandDecl{"qlmid_cancel_captcha",
                         fw::CommandKind::sync,
                         {fw::state<QlmId>("state")},
                         [](fw::Call& call) -> fw::CommandResult {
                           // With no browser solver there is no captcha to end.
                           if (const auto& solver = call.state<QlmId>("state")->captcha_solver())
                             solver->cancel_waiting();
                           return nullptr;
                         }}
      .replies(fw::reply::null())
      .fails({});
}

}  // namespace

std::vector<fw::CommandDecl> account_commands() {
  std::vector<fw::CommandDecl> all = auth_commands();
  for (auto& d : manage_commands()) all.push_back(std::move(d));
  for (auto& d : oauth_commands()) all.push_back(std::move(d));
  all.push_back(cancel_oauth());
  all.push_back(cancel_captcha());
  return all;
}

}  // namespace qlm::commands
