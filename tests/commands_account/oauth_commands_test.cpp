/*
 * Runs the account sign-in commands as the app does, with the test in the place of the user's
 * browser. The command blocks until its local listener gets an answer, so each sign-in that waits
 * runs on a second thread. The test thread picks up the state and port that sign-in publishes,
 * then ends the wait with a callback request or a cancel.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "account_app.hpp"

namespace qlm::commands {
namespace {

using fw::Json;
using testing::AccountCommandsApp;
using namespace std::chrono_literals;

// 48 characters in all, 5 of prefix and 43 of filler; the code "short" in the same place is
// refused with 400.
const std::string kCode = "qlmo_" + std::string(43, 'A');

// The test's "browser": the state of the address it was handed and the listener's port.
struct Browser {
  std::string state;
  std::uint16_t port = 0;
};
Browser wait_for_browser(AccountCommandsApp& app) {
  Browser b;
  // Polls for about five seconds, 500 rounds of 10 ms, because another thread publishes the
  // address and the port. On a timeout the port stays 0, which callers must check before using the
  // state.
  for (int i = 0; i < 500; ++i) {
    auto opened = app.opened();
    auto at = opened.find("state=");
    auto port = app.state->oauth_slot().current_port();
    if (at != std::string::npos && port) {
      auto end = opened.find_first_of("&\n", at);
      b.state = opened.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
      b.port = *port;
      return b;
    }
    std::this_thread::sleep_for(10ms);
  }
  return b;
}
int callback(const Browser& b, const std::string& query) {
  httplib::Client c("127.0.0.1", b.port);
  auto res = c.Get(("/oauth/callback?" + query).c_str());
  // 0 stands for no HTTP answer, so it can't be mistaken for a status the tests expect.
  return res ? res->status : 0;
}

TEST(OAuthCommands, BrowserSignInRefusesAWrongStateThenSignsIn) {
  AccountCommandsApp app;
  auto done = std::async(std::launch::async, [&] {
    return app.call("qlmid_oauth_sign_in", {{"provider", "google"}});
  });
  auto browser = wait_for_browser(app);
  ASSERT_NE(browser.port, 0);
  EXPECT_EQ(app.opened().rfind("https://accounts.google.com/", 0), 0u) << app.opened();
  std::string wrong = browser.state;
  // Changes the last character alone, so the wrong state keeps its length: one ending in "a" ends
  // in "b", and any other ends in "a".
  wrong.back() = wrong.back() == 'a' ? 'b' : 'a';
  EXPECT_EQ(callback(browser, "code=" + kCode + "&state=" + wrong), 400);
  EXPECT_EQ(callback(browser, "code=short&state=" + browser.state), 400);
  // The two refused callbacks must not have used up the state or ended the wait, or this one would
  // fail.
  EXPECT_EQ(callback(browser, "code=" + kCode + "&state=" + browser.state), 200);
  auto [status, body] = done.get();
  ASSERT_EQ(status, 200) << body;
  EXPECT_EQ(body["type"], "session");
  EXPECT_FALSE(app.state->oauth_slot().current_port());
}

TEST(OAuthCommands, ProviderErrorAndCancelEndTheWait) {
  AccountCommandsApp app;
  {
    auto done = std::async(std::launch::async, [&] {
      return app.call("qlmid_oauth_sign_in", {{"provider", "discord"}, {"consent", nullptr}});
    });
    auto browser = wait_for_browser(app);
    ASSERT_NE(browser.port, 0);
    // The page answers 200 even though the sign-in failed; the failure shows in the command's own
    // reply.
    EXPECT_EQ(callback(browser, "error=access_denied&state=" + browser.state), 200);
    EXPECT_EQ(done.get().second, (Json{{"code", "UNKNOWN"}}));
  }
  // Without this, wait_for_browser could match the first sign-in's state, still in the file.
  std::filesystem::remove(app.opened_file);
  {
    auto done = std::async(std::launch::async, [&] {
      return app.call("qlmid_oauth_sign_in", {{"provider", "google"}});
    });
    auto browser = wait_for_browser(app);
    ASSERT_NE(browser.port, 0);
    EXPECT_EQ(app.call("qlmid_cancel_oauth").first, 200);
    EXPECT_EQ(done.get().second, (Json{{"code", "CLIENT_OAUTH_ABORTED"}}));
  }
  // Provider names are case-sensitive. Both calls here are refused at once, so they need no second
  // thread.
  EXPECT_EQ(app.call("qlmid_oauth_sign_in", {{"provider", "Google"}}).second,
            (Json{{"code", "CLIENT_INVALID_INPUT"}}));
  EXPECT_EQ(app.call("qlmid_link_identity", {{"provider", "google"}}).second,
            (Json{{"code", "CLIENT_NO_SESSION"}}));
}

}  // namespace
}  // namespace qlm::commands
