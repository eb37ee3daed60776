#include "qlmid/loopback/oauth_receiver.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "qlmid/loopback/raw_http_client.hpp"
#ifndef _WIN32
#include "support/other_account.hpp"
#endif

namespace qlm::qlmid {
namespace {

using namespace std::chrono_literals;
using testing::raw_exchange;
using testing::status_line;

const std::string state(43, 'S');
const std::string code = "qlmo_" + std::string(43, 'c');

struct Receiver {
  LoopbackListener listener;
  std::uint16_t port;
  std::future<LoopbackOutcome> result;
};

Receiver start(std::chrono::milliseconds wait = 20s, std::string locale = "en",
               TimeoutStarter timeout = &start_listener_timeout_thread,
               platform::PeerAccountCheck peer_account = &platform::loopback_peer_account) {
  auto listener = bind_loopback_listener();
  EXPECT_TRUE(listener);
  Receiver r{std::move(*listener), 0, {}};
  r.port = r.listener.port();
  r.result = std::async(std::launch::async, [&l = r.listener, wait, locale, timeout, peer_account] {
    return serve_oauth_loopback(l, state, wait, locale, timeout, peer_account);
  });
  return r;
}

std::string get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

TEST(OAuthReceiver, RefusesWhatIsNotItsCallbackAndKeepsWaiting) {
  auto r = start();
  const std::string good = "code=" + code + "&state=" + state;
  struct Case {
    const char* what;
    std::string request;
    const char* status;
  } cases[] = {
      {"unknown path", get("/other?" + good), "HTTP/1.1 404 Not Found"},
      {"trailing slash", get("/oauth/callback/?" + good), "HTTP/1.1 404 Not Found"},
      {"POST", "POST /oauth/callback?" + good + " HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"no target", "GET\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"wrong state", get("/oauth/callback?code=" + code + "&state=" + std::string(43, 'T')),
       "HTTP/1.1 400 Bad Request"},
      {"short state", get("/oauth/callback?code=" + code + "&state=" + state.substr(1)),
       "HTTP/1.1 400 Bad Request"},
      {"state twice", get("/oauth/callback?" + good + "&state=" + state), "HTTP/1.1 400 Bad Request"},
      {"code and error", get("/oauth/callback?" + good + "&error=denied"), "HTTP/1.1 400 Bad Request"},
      {"code of another shape", get("/oauth/callback?code=qlmo_short&state=" + state),
       "HTTP/1.1 400 Bad Request"},
      // A malformed escape with another state is no callback of this flow.
      {"bad escape, wrong state", get("/oauth/callback?error=%zz&state=" + std::string(43, 'T')),
       "HTTP/1.1 400 Bad Request"},
  };
  for (const auto& c : cases) EXPECT_EQ(status_line(raw_exchange(r.port, c.request)), c.status) << c.what;
  EXPECT_EQ(r.result.wait_for(0s), std::future_status::timeout);

  auto reply = raw_exchange(r.port, get("/oauth/callback?scope=x&" + good));
  EXPECT_EQ(status_line(reply), "HTTP/1.1 200 OK");
  EXPECT_NE(reply.find("You're signed in"), std::string::npos);
  auto outcome = r.result.get();
  ASSERT_TRUE(std::holds_alternative<OAuthCode>(outcome));
  EXPECT_EQ(std::get<OAuthCode>(outcome).code, code);
}

// The right state with a query that does not decode ends the flow at once, as the provider's error.
TEST(OAuthReceiver, AMalformedCallbackOfThisFlowEndsItAsAProviderError) {
  auto r = start();
  EXPECT_EQ(status_line(raw_exchange(r.port, get("/oauth/callback?error=%zz&state=" + state))),
            "HTTP/1.1 400 Bad Request");
  ASSERT_EQ(r.result.wait_for(5s), std::future_status::ready);
  auto outcome = r.result.get();
  ASSERT_TRUE(std::holds_alternative<OAuthProviderError>(outcome));
  EXPECT_EQ(std::get<OAuthProviderError>(outcome).code, "UNKNOWN");
  EXPECT_EQ(raw_exchange(r.port, get("/oauth/callback")), "<no connection>");  // the listener is closed
}

TEST(OAuthReceiver, ProviderErrorsShowTheFailedPageInThePlayersLanguage) {
  auto r = start(20s, "de");
  auto reply = raw_exchange(r.port, get("/oauth/callback?error=ACCESS_DENIED&state=" + state));
  EXPECT_EQ(status_line(reply), "HTTP/1.1 200 OK");
  EXPECT_NE(reply.find("lang=\"de\""), std::string::npos);
  EXPECT_NE(reply.find("Anmeldung nicht abgeschlossen"), std::string::npos);
  auto outcome = r.result.get();
  ASSERT_TRUE(std::holds_alternative<OAuthProviderError>(outcome));
  EXPECT_EQ(std::get<OAuthProviderError>(outcome).code, "ACCESS_DENIED");
}

TEST(OAuthReceiver, TimeOutNewerSignInAndAMissingTimerEndTheWait) {
  {
    auto r = start(100ms);
    EXPECT_TRUE(std::holds_alternative<OAuthTimedOut>(r.result.get()));
  }
  {
    // A newer sign-in takes the slot: the older wait ends as aborted.
    auto older = start();
    auto newer = start();
    ListenerSlot slot;
    slot.install(older.listener.wait_state(), older.port);
    slot.install(newer.listener.wait_state(), newer.port);
    EXPECT_TRUE(std::holds_alternative<OAuthAborted>(older.result.get()));
    EXPECT_EQ(newer.result.wait_for(0s), std::future_status::timeout);
    slot.cancel_waiting();
    EXPECT_TRUE(std::holds_alternative<OAuthAborted>(newer.result.get()));
  }
  {
    auto r = start(20s, "en", [](std::shared_ptr<WaitState>, std::uint16_t, std::chrono::milliseconds) {
      return false;
    });
    EXPECT_TRUE(std::holds_alternative<OAuthFailed>(r.result.get()));
  }
}

// Peers that connect and send nothing whole are read beside the browser's callback, each with a
// deadline of its own: four of them one at a time would hold it 20 s, past the exchange's 10 s.
TEST(OAuthReceiver, StalledConnectionsDoNotHoldUpTheCallback) {
  auto r = start();
  std::vector<std::unique_ptr<testing::StalledPeer>> stalled;
  for (int i = 0; i < 4; ++i) {
    stalled.push_back(std::make_unique<testing::StalledPeer>(r.port, "GET /oauth/callback?state="));
    ASSERT_TRUE(stalled.back()->connected());
  }
  auto reply = raw_exchange(r.port, get("/oauth/callback?code=" + code + "&state=" + state));
  EXPECT_EQ(status_line(reply), "HTTP/1.1 200 OK");
  ASSERT_EQ(r.result.wait_for(10s), std::future_status::ready);
  auto outcome = r.result.get();
  ASSERT_TRUE(std::holds_alternative<OAuthCode>(outcome));
  EXPECT_EQ(std::get<OAuthCode>(outcome).code, code);
}

// A peer that the account lookup does not call the launcher's own is answered 403, empty, and
// the wait goes on. The lookup is handed in, so this holds where no other account can be made.
TEST(OAuthReceiver, APeerOfAnotherOrNoKnownAccountIsRefusedUnread) {
  for (const auto lookup : {+[](platform::SocketHandle) { return platform::PeerAccount::other; },
                            +[](platform::SocketHandle) { return platform::PeerAccount::unknown; }}) {
    auto r = start(1500ms, "en", &start_listener_timeout_thread, lookup);
    const auto reply = raw_exchange(r.port, get("/oauth/callback?code=" + code + "&state=" + state));
    EXPECT_EQ(status_line(reply), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), "");
    EXPECT_TRUE(std::holds_alternative<OAuthTimedOut>(r.result.get()));
  }
}

#ifndef _WIN32
// Another account has read the state from the opener's command line: neither its code nor its
// "access denied" ends the player's sign-in.
TEST(OAuthReceiver, AnotherAccountCannotEndTheSignIn) {
  if (auto why = test::no_other_account()) GTEST_SKIP() << *why;
  auto r = start();
  for (const std::string& query :
       {"error=access_denied&state=" + state, "code=" + code + "&state=" + state}) {
    SCOPED_TRACE(query);
    const auto reply = test::exchange_as_other_account(r.port, get("/oauth/callback?" + query));
    EXPECT_EQ(reply.exit_code, 0);
    EXPECT_EQ(reply.status_line(), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(reply.body(), "");
    EXPECT_EQ(r.result.wait_for(0s), std::future_status::timeout);
  }
  EXPECT_EQ(status_line(raw_exchange(r.port, get("/oauth/callback?code=" + code + "&state=" + state))),
            "HTTP/1.1 200 OK");
  auto outcome = r.result.get();
  ASSERT_TRUE(std::holds_alternative<OAuthCode>(outcome));
  EXPECT_EQ(std::get<OAuthCode>(outcome).code, code);
}
#endif

}  // namespace
}  // namespace qlm::qlmid
