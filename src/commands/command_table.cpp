#include "commands/command_table.hpp"

namespace qlm::commands {

std::vector<fw::CommandDecl> command_table() {
  std::vector<fw::CommandDecl> table;
  // Each area appends its declarations here, in the order of the subsystems.
  return table;
}

}  // namespace qlm::commands
