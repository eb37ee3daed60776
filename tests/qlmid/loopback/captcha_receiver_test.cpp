/*
 * Drives the captcha callback server with raw HTTP requests and checks what ends its wait. Each
 * receiver test binds a listener and runs serve_captcha_callback on another thread, then posts to
 * its port and reads both the HTTP reply and the future's result. A valid post yields the token,
 * while a cancel or the time limit yields its own result type; a refused request leaves the wait
 * running. The last test covers the form coding that such posts are written in.
 */
#include "qlmid/loopback/captcha_receiver.hpp"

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
using testing::form_post;
using testing::raw_exchange;
using testing::status_line;

const std::string state(43, 'S');

// The future is declared last and so destroyed first; as it comes from std::async, its destructor
// blocks until the server thread returns, which keeps the listener alive for that thread.
struct Receiver {
  LoopbackListener listener;
  std::uint16_t port;
  std::future<CaptchaWaitResult> result;
};

// The account lookup is a parameter so that a test can play a foreign peer without needing a
// second account.
Receiver start(std::chrono::milliseconds wait = 20s, std::string locale = "en",
               platform::PeerAccountCheck peer_account = &platform::loopback_peer_account) {
  auto listener = bind_loopback_listener();
  EXPECT_TRUE(listener);
  Receiver r{std::move(*listener), 0, {}};
  r.port = r.listener.port();
  r.result = std::async(std::launch::async, [&l = r.listener, wait, locale, peer_account] {
    return serve_captcha_callback(l, state, wait, locale, peer_account);
  });
  return r;
}

TEST(CaptchaReceiver, RefusesBadRequestsAndKeepsWaiting) {
  auto r = start();
  // A body that would be accepted, so a case built on it is refused for its path, headers or added
  // fields and not for its token or state.
  const std::string good = "token=abc&state=" + state;
  // Some cases sit just past a limit: a token of 2049 characters, a Content-Length of 7169, and a
  // length of six digits, refused although 000007 means only 7. The token "a+b" is refused as
  // well, because the plus decodes to a space.
  struct Case {
    const char* what;
    std::string request;
    const char* status;
  } cases[] = {
      {"other path", form_post("/other", good), "HTTP/1.1 404 Not Found"},
      {"GET", "GET /captcha/callback HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"bare question mark", form_post("/captcha/callback?", good), "HTTP/1.1 400 Bad Request"},
      {"query", form_post("/captcha/callback?a=b", good), "HTTP/1.1 400 Bad Request"},
      {"no target", "POST\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"relative target", form_post("captcha/callback", good), "HTTP/1.1 400 Bad Request"},
      {"wrong state", form_post("/captcha/callback", "token=abc&state=" + std::string(43, 'T')),
       "HTTP/1.1 400 Bad Request"},
      {"short state", form_post("/captcha/callback", "token=abc&state=" + state.substr(1)),
       "HTTP/1.1 400 Bad Request"},
      {"no state", form_post("/captcha/callback", "token=abc"), "HTTP/1.1 400 Bad Request"},
      {"extra field", form_post("/captcha/callback", good + "&x=1"), "HTTP/1.1 400 Bad Request"},
      {"token twice", form_post("/captcha/callback", good + "&token=d"), "HTTP/1.1 400 Bad Request"},
      {"empty token", form_post("/captcha/callback", "token=&state=" + state), "HTTP/1.1 400 Bad Request"},
      {"space in token", form_post("/captcha/callback", "token=a+b&state=" + state),
       "HTTP/1.1 400 Bad Request"},
      {"encoded space", form_post("/captcha/callback", "token=a%20b&state=" + state),
       "HTTP/1.1 400 Bad Request"},
      {"long token", form_post("/captcha/callback", "token=" + std::string(2049, 'x') + "&state=" + state),
       "HTTP/1.1 400 Bad Request"},
      {"other media type", form_post("/captcha/callback", good, "text/plain"), "HTTP/1.1 400 Bad Request"},
      {"no content type", form_post("/captcha/callback", good, ""), "HTTP/1.1 400 Bad Request"},
      {"transfer encoding",
       form_post("/captcha/callback", good, "application/x-www-form-urlencoded",
                 "Transfer-Encoding: chunked\r\n"),
       "HTTP/1.1 400 Bad Request"},
      {"two lengths",
       form_post("/captcha/callback", good, "application/x-www-form-urlencoded",
                 "Content-Length: " + std::to_string(good.size()) + "\r\n"),
       "HTTP/1.1 400 Bad Request"},
      {"two content types",
       form_post("/captcha/callback", good, "application/x-www-form-urlencoded",
                 "Content-Type: application/x-www-form-urlencoded\r\n"),
       "HTTP/1.1 400 Bad Request"},
      {"length 7169",
       "POST /captcha/callback HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
       "Content-Length: 7169\r\n\r\n" +
           good,
       "HTTP/1.1 400 Bad Request"},
      {"six-digit length",
       "POST /captcha/callback HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
       "Content-Length: 000007\r\n\r\n" +
           good,
       "HTTP/1.1 400 Bad Request"},
      {"signed length",
       "POST /captcha/callback HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
       "Content-Length: +5\r\n\r\n" +
           good,
       "HTTP/1.1 400 Bad Request"},
      {"no length",
       "POST /captcha/callback HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
  };
  // One listener serves the whole list, so a case that wrongly ended the wait would also show up
  // in the cases after it.
  for (const auto& c : cases) {
    EXPECT_EQ(status_line(raw_exchange(r.port, c.request)), c.status) << c.what;
  }
  // Stalled or oversized requests are dropped without a word.
  EXPECT_EQ(raw_exchange(r.port, std::string(captcha_head_limit + 10, 'a')), "");
  // The first 120 characters cut the request off before its body is complete; the reply is
  // ignored, since the check below is that the wait survived.
  raw_exchange(r.port, form_post("/captcha/callback", good).substr(0, 120), true);
  // The task was started with launch::async, so timeout here means that it is still running, not
  // that it was deferred.
  EXPECT_EQ(r.result.wait_for(0s), std::future_status::timeout);

  // The media type matches in any letter case and may carry a charset. The token is handed over
  // decoded: "tok%21en" arrives as "tok!en".
  auto reply = raw_exchange(r.port, form_post("/captcha/callback", "token=tok%21en&state=" + state,
                                              "Application/X-WWW-Form-Urlencoded; charset=UTF-8"));
  EXPECT_EQ(status_line(reply), "HTTP/1.1 200 OK");
  EXPECT_NE(reply.find("<h1>Check complete</h1>"), std::string::npos);
  auto result = r.result.get();
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), "tok!en");
}

TEST(CaptchaReceiver, AcceptsTheLongestTokenAndBodyAndAnswersInTheLocale) {
  auto r = start(20s, "fr");
  std::string token(2048, '~');
  std::string body = "token=" + token + "&state=" + state;
  body += "&";
  // Token and state take 2104 characters (6 + 2048 + 7 + 43), and ampersands fill the rest up to
  // the largest accepted body.
  body.resize(7168, '&');  // empty pairs are skipped
  auto request =
      "POST /captcha/callback HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: 07168\r\n\r\n" +
      body;
  // The length is sent as "07168": five digits with a leading zero are still accepted and read as
  // 7168.
  auto reply = raw_exchange(r.port, request);
  EXPECT_EQ(status_line(reply), "HTTP/1.1 200 OK");
  EXPECT_NE(reply.find("lang=\"fr\""), std::string::npos);
  EXPECT_NE(reply.find("Vérification terminée"), std::string::npos);
  auto result = r.result.get();
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), token);
}

TEST(CaptchaReceiver, CancelAndTimeOutEndTheWait) {
  {
    auto r = start();
    ListenerSlot slot;
    // The slot needs only the wait state and the port, so it can end a wait whose listener is in
    // use on another thread.
    slot.install(r.listener.wait_state(), r.port);
    slot.cancel_waiting();
    EXPECT_TRUE(std::holds_alternative<CaptchaAborted>(r.result.get()));
  }
  {
    auto r = start(100ms);
    EXPECT_TRUE(std::holds_alternative<CaptchaTimedOut>(r.result.get()));
  }
}

// Stalled peers are read beside the widget's post (four one at a time would hold it 20 s, past
// the exchange's 10 s); a peer the account lookup does not call the launcher's own is answered
// 403, empty, and the wait goes on.
TEST(CaptchaReceiver, StalledPeersWaitBesideThePostAndOtherAccountsAreRefused) {
  {
    auto r = start();
    // The peers stay connected until this vector goes, so all four are still stalled while the
    // real post is made.
    std::vector<std::unique_ptr<testing::StalledPeer>> stalled;
    for (int i = 0; i < 4; ++i) {
      stalled.push_back(
          std::make_unique<testing::StalledPeer>(r.port, "POST /captcha/callback HTTP/1.1\r\n"));
      ASSERT_TRUE(stalled.back()->connected());
    }
    EXPECT_EQ(status_line(raw_exchange(r.port, form_post("/captcha/callback", "token=tok&state=" + state))),
              "HTTP/1.1 200 OK");
    // The bounded wait catches a server that answered the post but then lingers on the stalled
    // peers instead of returning the token.
    ASSERT_EQ(r.result.wait_for(10s), std::future_status::ready);
    const auto result = r.result.get();
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), "tok");
  }
  // The unary plus turns each lambda into a plain function pointer; without it the two would have
  // different types and could not share one list.
  for (const auto lookup : {+[](platform::SocketHandle) { return platform::PeerAccount::other; },
                            +[](platform::SocketHandle) { return platform::PeerAccount::unknown; }}) {
    // The time limit is short because running into it is the expected end: the post carries the
    // right state, so only the account answer can refuse it.
    auto r = start(1500ms, "en", lookup);
    const auto reply = raw_exchange(r.port, form_post("/captcha/callback", "token=tok&state=" + state));
    EXPECT_EQ(status_line(reply), "HTTP/1.1 403 Forbidden");
    // Skips the four characters of the blank line that ends the headers, leaving just the body.
    EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), "");
    EXPECT_TRUE(std::holds_alternative<CaptchaTimedOut>(r.result.get()));
  }
}

#ifndef _WIN32
TEST(CaptchaReceiver, AnotherAccountsPostIsRefused) {
  // Posting as another account needs support from the machine, so the test is skipped with the
  // reason where that is lacking.
  if (auto why = test::no_other_account()) GTEST_SKIP() << *why;
  auto r = start();
  const auto reply =
      test::exchange_as_other_account(r.port, form_post("/captcha/callback", "token=theirs&state=" + state));
  // A zero exit code shows that the other account's exchange really ran, so the 403 below is the
  // server's answer and not a failed helper.
  EXPECT_EQ(reply.exit_code, 0);
  EXPECT_EQ(reply.status_line(), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(reply.body(), "");
  EXPECT_EQ(r.result.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(status_line(raw_exchange(r.port, form_post("/captcha/callback", "token=mine&state=" + state))),
            "HTTP/1.1 200 OK");
  const auto result = r.result.get();
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  // Getting "mine" shows that nothing of the refused post was kept, although its state was
  // correct.
  EXPECT_EQ(std::get<std::string>(result), "mine");
}
#endif

TEST(FormCoding, RoundTripsAndRefusesBrokenEscapes) {
  // Encoding works on UTF-8 bytes, so the one letter é becomes two escapes, %C3%A9.
  EXPECT_EQ(form_encode("a b&c=d/é"), "a+b%26c%3Dd%2F%C3%A9");
  auto pairs = decode_form("a=1&&b=x+y%2Fz&c");
  ASSERT_TRUE(pairs);
  // Three pairs, not four: the empty one between the two ampersands is skipped, while "c" without
  // an equals sign still counts as a name.
  ASSERT_EQ(pairs->size(), 3u);
  EXPECT_EQ((*pairs)[1].second, "x y/z");
  EXPECT_EQ((*pairs)[2].first, "c");
  // By default one bad escape fails the whole form, whether it is cut short as here or not
  // hexadecimal as in the next line.
  EXPECT_FALSE(decode_form("a=%4"));
  EXPECT_FALSE(decode_form("a=%zz"));
  // Read as the URL standard reads forms, a broken escape stays as it stands.
  auto kept = decode_form("a=%zz%41&b=%4", FormEscapes::kept);
  ASSERT_TRUE(kept);
  // Decoding goes on after the broken escape: %zz stays, and %41 behind it still becomes A.
  EXPECT_EQ((*kept)[0].second, "%zzA");
  EXPECT_EQ((*kept)[1].second, "%4");
}

}  // namespace
}  // namespace qlm::qlmid
