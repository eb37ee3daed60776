// The command surface as a whole, against its table (command_table.json: every command of the
// launcher with its kind, its arguments in reading order and the one window granted it):
//   - every command the core serves is in the table with exactly that kind and those arguments;
//   - the permission tables grant every command of the table to exactly its window;
//   - the core serves every command of the table;
//   - every row of the interface's command file agrees with the table.
// A subsystem that adds its commands changes nothing here: its declarations must match their rows.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "commands/command_table.hpp"
#include "framework/dispatcher.hpp"
#include "ui/permissions.hpp"

namespace qlm {
namespace {

using fw::Json;

Json read_json(const char* path) {
  std::ifstream in(path);
  Json j = Json::parse(in, nullptr, false);
  EXPECT_FALSE(j.is_discarded()) << path;
  return j;
}

struct Row {
  std::string kind;
  Json args;
  std::optional<std::string> window;
};

const std::map<std::string, Row>& table() {
  static const std::map<std::string, Row> rows = [] {
    std::map<std::string, Row> out;
    for (const auto& r : read_json(QLM_COMMAND_TABLE_JSON)) {
      Row row{r["kind"], r["args"], std::nullopt};
      if (r["window"].is_string()) row.window = r["window"].get<std::string>();
      EXPECT_TRUE(out.emplace(r["name"].get<std::string>(), std::move(row)).second) << r["name"];
    }
    return out;
  }();
  return rows;
}

// Kind and arguments (key, type, optional, in order) of one row, in one comparable text.
std::string signature(const std::string& kind, const Json& args) {
  Json sig = Json::array();
  for (const auto& a : args) sig.push_back(Json::array({a["key"], a["type"], a["optional"]}));
  return kind + " " + sig.dump();
}

TEST(CommandTable, HasEveryCommandOnceWithItsKind) {
  const auto& rows = table();
  EXPECT_EQ(rows.size(), 145u);
  std::size_t sync = 0;
  std::map<std::string, std::size_t> windows;
  for (const auto& [name, row] : rows) {
    EXPECT_TRUE(row.kind == "sync" || row.kind == "async") << name;
    sync += row.kind == "sync";
    ++windows[row.window.value_or("none")];
    // 9 to 35 bytes, never 29 or 30: the dispatcher refuses other lengths before comparing.
    EXPECT_TRUE(name.size() >= 9 && name.size() <= 35 && name.size() != 29 && name.size() != 30) << name;
  }
  EXPECT_EQ(sync, 23u);
  EXPECT_EQ(rows.size() - sync, 122u);
  EXPECT_EQ(windows, (std::map<std::string, std::size_t>{{"main", 141}, {"card", 2}, {"confirm", 1}, {"none", 1}}));
}

TEST(CommandTable, ServedCommandsMatchTheirRows) {
  const auto served = commands::command_table();
  ASSERT_FALSE(served.empty());
  std::set<std::string> seen;
  for (const auto& decl : served) {
    const std::string name(decl.name);
    EXPECT_TRUE(seen.insert(name).second) << name << " is declared twice";
    auto it = table().find(name);
    if (it == table().end()) {
      ADD_FAILURE() << name << " is served but is no command of the launcher";
      continue;
    }
    const Json exported = fw::export_command_table(std::span<const fw::CommandDecl>(&decl, 1))[0];
    EXPECT_EQ(signature(exported["kind"], exported["args"]), signature(it->second.kind, it->second.args)) << name;
  }
  std::cout << "[ served    ] " << seen.size() << " of " << table().size() << " commands\n";
}

TEST(CommandTable, EveryCommandIsServed) {
  std::set<std::string> served;
  for (const auto& decl : commands::command_table()) served.emplace(decl.name);
  for (const auto& [name, row] : table())
    EXPECT_TRUE(served.contains(name)) << name << " is a command of the launcher that is not served";
  EXPECT_EQ(served.size(), table().size());
}

TEST(CommandTable, EachCommandIsGrantedToExactlyItsWindow) {
  const auto acl = ui::build_permission_tables(ui::OpenerAddresses{});
  for (const auto& [name, row] : table()) {
    for (const char* window : {"main", "card", "confirm"}) {
      const bool granted = fw::check_command(acl, name, window, true).has_value();
      EXPECT_EQ(granted, row.window == window) << name << " from " << window;
    }
  }
  // The grant lists name no command beyond the table but the ungranted permission names.
  std::set<std::string> granted(ui::main_window_commands().begin(), ui::main_window_commands().end());
  granted.insert(ui::card_window_commands().begin(), ui::card_window_commands().end());
  granted.insert(ui::confirm_window_commands().begin(), ui::confirm_window_commands().end());
  for (const auto& name : granted) EXPECT_TRUE(table().contains(name)) << name;
}

TEST(CommandTable, InterfaceCommandFileAgreesWithTheTable) {
  const Json file = read_json(QLM_INTERFACE_COMMANDS_JSON);
  ASSERT_TRUE(file.is_array());
  std::set<std::string> seen;
  for (const auto& row : file) {
    const std::string name = row["name"];
    EXPECT_TRUE(seen.insert(name).second) << name << " is listed twice";
    auto it = table().find(name);
    if (it == table().end()) {
      ADD_FAILURE() << name << " is in the interface's file but is no command of the launcher";
      continue;
    }
    EXPECT_EQ(signature(row["kind"], row["args"]), signature(it->second.kind, it->second.args)) << name;
    EXPECT_EQ(it->second.window, "main") << name << ": the interface's file holds the main window's commands";
  }
}

}  // namespace
}  // namespace qlm
