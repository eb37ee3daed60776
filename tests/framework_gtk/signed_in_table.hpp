#pragma once
// The whole command table, but the account restore answers a signed-in player, so the page opens
// on the shell without an account service.
#include <vector>

#include "commands/command_table.hpp"
#include "framework/dispatcher.hpp"

namespace qlm::test {

inline std::vector<fw::CommandDecl> signed_in_table() {
  auto table = commands::command_table();
  for (auto& d : table) {
    if (d.name != "qlmid_restore") continue;
    d.params.clear();
    d.kind = fw::CommandKind::sync;
    d.body = [](fw::Call&) -> fw::CommandResult {
      return fw::Json::parse(R"({"account":{"accountId":"acc-1","displayName":"wren"},"restrictions":[]})");
    };
  }
  return table;
}

}  // namespace qlm::test
