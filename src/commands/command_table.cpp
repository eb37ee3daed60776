#include "commands/command_table.hpp"

#include "commands/account_commands.hpp"

namespace qlm::commands {

std::vector<fw::CommandDecl> command_table() {
  std::vector<fw::CommandDecl> table;
  // Each area appends its declarations here, in the order of the subsystems.
  for (auto& decl : account_commands()) table.push_back(std::move(decl));
  return table;
}

}  // namespace qlm::commands
