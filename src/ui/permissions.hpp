#pragma once
// The per-window command grants: which window may call which command, and the opener's scope.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl.hpp"

namespace qlm::ui {

// Addresses the main window may open, as the opener's scope: the network's site and the
// community's chat links (settings).
struct OpenerAddresses {
  std::string site_domain;  // e.g. "quillmor.example"
  std::string chat_web;     // e.g. "https://discord.com"
  std::string chat_server_id;
  std::vector<std::string> chat_channel_ids;  // two
  std::string chat_invite_web;                // e.g. "https://discord.gg"
  std::string chat_invite_code;
};

// One grant of a command to a window. The grants are generated at build time from the
// interface's command file, the export of each command's declaration (its `windows`).
struct CommandGrant {
  std::string_view command;
  std::string_view window;
};
std::span<const CommandGrant> command_grants();

// The command names of the permission manifest, by group.
const std::vector<std::string>& main_window_commands();     // 141
const std::vector<std::string>& card_window_commands();     // 2
const std::vector<std::string>& confirm_window_commands();  // 1
const std::vector<std::string>& ungranted_commands();       // 24: names no command serves

fw::AclTables build_permission_tables(const OpenerAddresses& opener);
std::vector<std::string> opener_scope_patterns(const OpenerAddresses& opener);

}  // namespace qlm::ui
