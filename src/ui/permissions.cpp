/*
 * Filters the generated command grants into one name list per window and fills the framework's ACL
 * tables from the same grants. The lists and the tables both start from command_grants(), so a
 * change there reaches both. The tables also get a few framework commands that are written out
 * here, and the opener's URL patterns, built from the addresses the caller passes in.
 */
#include "ui/permissions.hpp"

namespace qlm::ui {

namespace {

// Window names match exactly, case included, and the result keeps the order of the grants. A
// window without grants gives an empty list.
std::vector<std::string> granted_to(std::string_view window) {
  std::vector<std::string> names;
  for (const auto& g : command_grants()) {
    if (g.window == window) names.emplace_back(g.command);
  }
  return names;
}

}  // namespace

const std::vector<std::string>& main_window_commands() {
  // Filtered once, on the first call; later calls return the same list, so the reference stays
  // valid.
  static const std::vector<std::string> names = granted_to("main");
  return names;
}

const std::vector<std::string>& card_window_commands() {
  static const std::vector<std::string> names = granted_to("card");
  return names;
}

const std::vector<std::string>& confirm_window_commands() {
  static const std::vector<std::string> names = granted_to("confirm");
  return names;
}

// Names of the permission manifest that no command serves: granted to no window.
const std::vector<std::string>& ungranted_commands() {
  // build_permission_tables does not read this list, so adding a name here grants nothing.
  static const std::vector<std::string> names = {
      "check_public_builds",        "gravewind_video_settings",   "save_gravewind_video_settings",
      "pay_usdt_deposit",           "native_market_buy",          "native_market_cancel",
      "native_market_cancel_order", "native_market_catalog",      "native_market_create_listing",
      "native_market_create_order", "native_market_events_start", "native_market_events_stop",
      "native_market_fill_order",   "native_market_listing",      "native_market_mail",
      "native_market_my_listings",  "native_market_my_materials", "native_market_my_orders",
      "native_market_my_trades",    "native_market_order_book",   "native_market_orders",
      "native_market_reprice",      "native_market_search",       "native_market_session_retry",
  };
  return names;
}

// The bare address and the paths below it are separate patterns, for the plain host and for its
// www form. With two channel ids the result has 4 + 2 + 1 = 7 patterns. Channel and invite
// patterns have no wildcard.
std::vector<std::string> opener_scope_patterns(const OpenerAddresses& o) {
  const std::string site = "https://" + o.site_domain;
  const std::string www = "https://www." + o.site_domain;
  std::vector<std::string> patterns{site, site + "/*", www, www + "/*"};
  for (const auto& channel : o.chat_channel_ids) {
    patterns.push_back(o.chat_web + "/channels/" + o.chat_server_id + "/" + channel);
  }
  patterns.push_back(o.chat_invite_web + "/" + o.chat_invite_code);
  return patterns;
}

// A command key holds one window: a second grant of the same command would replace the first.
fw::AclTables build_permission_tables(const OpenerAddresses& opener) {
  fw::AclTables acl;
  for (const auto& g : command_grants())
    acl.allowed[std::string(g.command)] = {std::string(g.window), std::nullopt};
  // The framework commands the main window's interface uses; the opener's grant carries scope 1.
  for (const char* key :
       {"plugin:app|version", "plugin:event|listen", "plugin:event|unlisten", "plugin:updater|check"}) {
    acl.allowed[key] = {"main", std::nullopt};
  }
  // The 1 is the key under which the next line stores the patterns; the two must stay equal.
  acl.allowed["plugin:opener|open_url"] = {"main", 1};
  acl.url_scopes[1] = opener_scope_patterns(opener);
  return acl;
}

}  // namespace qlm::ui
