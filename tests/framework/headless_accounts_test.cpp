// The window listener serves only the launcher's own account: a peer that the account lookup
// calls another account's, or cannot place, is answered 403 with an empty body before any route
// sees its request. The lookup is handed in here, so the rule is checked where another account
// cannot be made (under Wine); the real lookup must find the test's own connection its own.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

#include "framework/headless/host_listener.hpp"

namespace qlm {
namespace {

using platform::PeerAccount;

TEST(HostListenerAccounts, OnlyAPeerOfTheOwnAccountReachesARoute) {
  struct Case {
    const char* what;
    platform::PeerAccountCheck lookup;
    int status;
  } cases[] = {
      {"the test itself, by the real lookup", &platform::loopback_peer_account, 200},
      {"another account", +[](platform::SocketHandle) { return PeerAccount::other; }, 403},
      {"an owner that cannot be found", +[](platform::SocketHandle) { return PeerAccount::unknown; }, 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fw::headless::HostListener listener("qlm-acct-", {}, c.lookup);
    std::atomic<int> reached{0};
    listener.Get("/page", [&](const httplib::Request&, httplib::Response& res) {
      ++reached;
      res.set_content("the page", "text/plain");
    });
    listener.Post("/command", [&](const httplib::Request&, httplib::Response& res) {
      ++reached;
      res.set_content("done", "text/plain");
    });
    ASSERT_TRUE(listener.start(0));
    httplib::Client client("127.0.0.1", listener.port());
    client.set_read_timeout(30, 0);
    auto page = client.Get("/page");
    auto command = client.Post("/command", "{}", "application/json");
    ASSERT_TRUE(page);
    ASSERT_TRUE(command);
    EXPECT_EQ(page->status, c.status);
    EXPECT_EQ(command->status, c.status);
    if (c.status == 403) {
      EXPECT_EQ(page->body, "");
      EXPECT_EQ(command->body, "");
      EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
      EXPECT_EQ(reached.load(), 0);
    } else {
      EXPECT_EQ(page->body, "the page");
      EXPECT_EQ(reached.load(), 2);
    }
    listener.stop();
  }
}

}  // namespace
}  // namespace qlm
