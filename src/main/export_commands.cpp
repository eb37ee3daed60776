// Prints the command table as JSON: the interface's typed call methods are checked against it.
#include <iostream>

#include "commands/command_table.hpp"
#include "framework/dispatcher.hpp"

int main() {
  auto table = qlm::commands::command_table();
  std::cout << qlm::fw::export_command_table(table).dump(2) << "\n";
  return 0;
}
