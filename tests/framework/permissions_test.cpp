/*
 * Checks which window may call which command, first against the permission tables alone and then
 * through a running host. The table tests build their tables from the same opener settings
 * HostedApp uses by default, so the addresses they allow match what the hosted application is
 * given. The last test sends real requests as the main window, which covers the order of the
 * checks: permission first, then the command table, with the opener's address scope applied to a
 * command that is already granted.
 */
#include <gtest/gtest.h>

#include <set>

#include "framework/plugins/builtin_plugins.hpp"
#include "framework/hosted_app.hpp"
#include "ui/permissions.hpp"

namespace qlm {
namespace {

fw::AclTables tables() { return ui::build_permission_tables(test::test_context_settings().opener); }

TEST(Permissions, ManifestGroupsHaveTheirSizesAndNoNameTwice) {
  EXPECT_EQ(ui::main_window_commands().size(), 141u);
  EXPECT_EQ(ui::card_window_commands().size(), 2u);
  EXPECT_EQ(ui::confirm_window_commands().size(), 1u);
  EXPECT_EQ(ui::ungranted_commands().size(), 24u);
  std::set<std::string> all;
  for (const auto* group : {&ui::main_window_commands(), &ui::card_window_commands(),
                            &ui::confirm_window_commands(), &ui::ungranted_commands()}) {
    all.insert(group->begin(), group->end());
  }
  // 141 + 2 + 1 + 24 = 168, so a name repeated within a group or shared by two would leave the set
  // smaller. A command added to a group changes both that group's count and this sum.
  EXPECT_EQ(all.size(), 168u);
}

TEST(Permissions, EachWindowMayCallOnlyItsOwnCommands) {
  const auto acl = tables();
  struct Case {
    std::string key, window;
    bool allowed;
  };
  // Grants go by command and window together: confirm_answer passes from confirm but not from main
  // or card, so main holds no wider right than the others. Plug-in commands are granted singly
  // too: plugin:updater|check passes where plugin:updater|install does not.
  const Case cases[] = {
      {"game_play", "main", true},
      {"game_install_snapshot", "main", false},
      {"game_install_snapshot", "card", false},
      {"confirm_answer", "main", false},
      {"card_page_event", "main", false},
      {"card_token_submit", "main", false},
      {"confirm_answer", "card", false},
      {"confirm_answer", "confirm", true},
      {"game_play", "confirm", false},
      {"card_page_event", "card", true},
      {"card_token_submit", "card", true},
      {"pay_wallet", "card", false},
      {"native_market_buy", "main", false},
      {"check_public_builds", "main", false},
      {"pay_usdt_deposit", "main", false},
      {"plugin:app|version", "main", true},
      {"plugin:event|listen", "main", true},
      {"plugin:event|unlisten", "main", true},
      {"plugin:opener|open_url", "main", true},
      {"plugin:updater|check", "main", true},
      {"plugin:updater|install", "main", false},
      {"plugin:window|minimize", "main", false},
      {"plugin:app|version", "card", false},
  };
  for (const auto& c : cases) {
    auto r = fw::check_command(acl, c.key, c.window, true);
    EXPECT_EQ(r.has_value(), c.allowed) << c.key << " from " << c.window;
    if (!r) {
      EXPECT_EQ(r.error(), "Command " + c.key + " not allowed by ACL");
    }
  }
  for (const auto& name : ui::ungranted_commands()) {
    for (const char* w : {"main", "card", "confirm"})
      EXPECT_FALSE(fw::check_command(acl, name, w, true)) << name;
  }
}

// The last argument is false here, and that alone refuses two commands the test above sees allowed
// for main.
TEST(Permissions, APageTheApplicationDoesNotServeCanCallNothing) {
  const auto acl = tables();
  EXPECT_FALSE(fw::check_command(acl, "game_play", "main", false));
  EXPECT_FALSE(fw::check_command(acl, "plugin:app|version", "main", false));
}

TEST(Permissions, OpenerScopeMatchesSchemeHostAndPathPrefix) {
  // Held by value, because tables() returns a temporary that is gone after this statement.
  const auto patterns = tables().url_scopes.at(1);
  struct Case {
    std::string url;
    bool allowed;
  };
  // The configured ids are 11 with 21 and 22, so channel 23 is refused. The site's host takes any
  // path and query, while the channel and invite addresses must match to the end: /extra or ?x=1
  // fails.
  const Case cases[] = {
      {"https://quillmor.test", true},
      {"https://quillmor.test/", true},
      {"https://quillmor.test/news/1?x=y", true},
      {"https://QUILLMOR.test/news", true},
      {"https://www.quillmor.test/store", true},
      {"https://chat.test/channels/11/21", true},
      {"https://chat.test/channels/11/22", true},
      {"https://chat.test/invite/code", true},
      {"https://chat.test/channels/11/23", false},
      {"https://chat.test/channels/11/21/extra", false},
      {"http://quillmor.test/", false},
      {"https://quillmor.test.evil.example/", false},
      {"https://quillmor.test@evil.example/", false},
      {"https://evil.example/?https://quillmor.test/", false},
      // A browser reads a back slash as a slash here: the host stays the site's.
      {"https://quillmor.test\\@evil.example/", true},
      {"https://user@quillmor.test/", false},
      {"https://quillmor%2Etest/", true},
      {"https://chat.test/invite/code?x=1", false},
      {"https://quillmor.test:8443/", false},
      {"https://sub.quillmor.test/", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::url_in_scope(patterns, c.url), c.allowed) << c.url;
}

TEST(Permissions, HostRefusesUngrantedCommandsBeforeTheDispatcherAndNamesUnknownOnes) {
  test::HostedApp host({});
  // The host's table is empty, so a call that reached the dispatcher would be answered "not
  // found"; the ACL text shows it was stopped earlier.
  EXPECT_EQ(host.call("game_install_snapshot"),
            std::make_pair(400, fw::Json("Command game_install_snapshot not allowed by ACL")));
  EXPECT_EQ(host.call("native_market_buy"),
            std::make_pair(400, fw::Json("Command native_market_buy not allowed by ACL")));
  // Granted but not in this host's (empty) table: the framework names it not found.
  EXPECT_EQ(host.call("game_play"), std::make_pair(400, fw::Json("Command game_play not found")));
  // The name travels in the request path, so its colon and bar are percent-encoded. It succeeds
  // despite the empty table, and the expected text has to follow the application's version.
  EXPECT_EQ(host.call("plugin%3Aapp%7Cversion"), std::make_pair(200, fw::Json("0.0.68")));
  EXPECT_EQ(host.call("plugin%3Aopener%7Copen_url", R"({"url":"https://evil.example/"})"),
            std::make_pair(400, fw::Json("Not allowed to open url https://evil.example/")));
}

}  // namespace
}  // namespace qlm
