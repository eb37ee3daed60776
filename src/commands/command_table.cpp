#include "commands/command_table.hpp"

#include "commands/account_commands.hpp"
#include "commands/app_commands.hpp"
#include "commands/store_commands.hpp"

namespace qlm::commands {

std::vector<fw::CommandDecl> command_table() {
  std::vector<fw::CommandDecl> table;
  // Each area appends its declarations here, in the order of the subsystems.
  for (auto& d : app_commands()) table.push_back(std::move(d));
  for (auto& d : account_commands()) table.push_back(std::move(d));
  for (auto& d : store_commands()) table.push_back(std::move(d));
  return table;
}

}  // namespace qlm::commands
