#include "commands/command_table.hpp"

#include "commands/account_commands.hpp"
#include "commands/app_commands.hpp"
#include "commands/card_commands.hpp"
#include "commands/store_commands.hpp"
#include "commands/game_module_commands.hpp"
#include "commands/game_name_commands.hpp"
#include "commands/library_commands.hpp"
#include "commands/social_commands.hpp"
#include "commands/downloads_commands.hpp"
#include "commands/graphics_commands.hpp"
#include "commands/play_commands.hpp"
#include "commands/install_commands.hpp"
#include "commands/launch_commands.hpp"
#include "commands/launcher_update_commands.hpp"
#include "commands/runtime_commands.hpp"
#include "commands/server_commands.hpp"
#include "commands/update_commands.hpp"

namespace qlm::commands {

std::vector<fw::CommandDecl> command_table() {
  std::vector<fw::CommandDecl> table;
  // Each area appends its declarations here, in the order of the subsystems.
  for (auto& d : app_commands()) table.push_back(std::move(d));
  for (auto& d : account_commands()) table.push_back(std::move(d));
  for (auto& d : store_commands()) table.push_back(std::move(d));
  for (auto& d : card_commands()) table.push_back(std::move(d));
  for (auto& d : module_session_commands()) table.push_back(std::move(d));
  for (auto& d : game_module_commands()) table.push_back(std::move(d));
  for (auto& d : social_commands()) table.push_back(std::move(d));
  for (auto& d : game_name_commands()) table.push_back(std::move(d));
  for (auto& d : library_commands()) table.push_back(std::move(d));
  for (auto& d : game_server_commands()) table.push_back(std::move(d));
  for (auto& d : server_commands()) table.push_back(std::move(d));
  for (auto& d : downloads_commands()) table.push_back(std::move(d));
  for (auto& d : install_commands()) table.push_back(std::move(d));
  for (auto& d : update_commands()) table.push_back(std::move(d));
  for (auto& d : graphics_commands()) table.push_back(std::move(d));
  for (auto& d : play_commands()) table.push_back(std::move(d));
  for (auto& d : launch_commands()) table.push_back(std::move(d));
  for (auto& d : runtime_commands()) table.push_back(std::move(d));
  for (auto& d : launcher_update_commands()) table.push_back(std::move(d));
  return table;
}

}  // namespace qlm::commands
