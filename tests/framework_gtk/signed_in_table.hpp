#pragma once
// The whole command table, but the account restore answers a signed-in player whose library holds
// the game, so the page opens on the shell without an account service.
#include <map>
#include <string_view>
#include <vector>

#include "commands/command_table.hpp"
#include "framework/dispatcher.hpp"

namespace qlm::test {

inline std::vector<fw::CommandDecl> signed_in_table() {
  auto table = commands::command_table();
  const std::map<std::string_view, fw::Json> answers{
      {"qlmid_restore",
       fw::Json::parse(R"({"account":{"accountId":"acc-1","displayName":"wren"},"restrictions":[]})")},
      {"library_list",
       fw::Json::parse(R"([{"gameId":"gravewind","addedAt":"2026-03-01T10:00:00Z","status":"unlinked"}])")}};
  for (auto& d : table) {
    auto found = answers.find(d.name);
    if (found == answers.end()) continue;
    d.params.clear();
    d.kind = fw::CommandKind::sync;
    d.body = [value = found->second](fw::Call&) -> fw::CommandResult { return value; };
  }
  return table;
}

}  // namespace qlm::test
