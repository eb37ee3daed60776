#include "platform/http/http_client.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <expected>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_service.hpp"
#include "fakes/test_certificates.hpp"
#include "platform/loopback_socket.hpp"
#include "support/latch.hpp"

namespace qlm::platform {
namespace {

using fakes::FakeReply;
using fakes::FakeService;

HttpClientOptions trusting_options() {
  HttpClientOptions options;
  options.user_agent = "QUILLMOR-Launcher/0.0.68";
  options.ca_bundle = fakes::test_certificates().ca_bundle.string();
  options.read_timeout = std::chrono::milliseconds(1000);
  return options;
}

// The launcher's own read timeout, for cases of many callers at once: on a loaded machine one
// fake serving 48 of them can keep a reply back longer than the short bound of the other cases.
HttpClientOptions patient_options() {
  auto options = trusting_options();
  options.read_timeout = HttpClientOptions{}.read_timeout;
  return options;
}

std::shared_ptr<HttpClient> make_client(HttpClientOptions options = trusting_options()) {
  auto client = HttpClient::create(std::move(options));
  EXPECT_TRUE(client.has_value());
  return *client;
}

TEST(HttpClient, SendsMethodHeadersAndBodyOverTls) {
  FakeService service;
  service.script("PUT", "/v1/thing", FakeReply::json(201, R"({"ok":true})"));
  auto client = make_client();
  const std::string body = R"({"a":1})";
  HttpRequest request{HttpMethod::Put,
                      service.base_url() + "/v1/thing",
                      {{"Accept", "application/json"},
                       {"Content-Type", "application/json"},
                       {"Authorization", "Bearer secret", true}},
                      body};
  auto reply = client->send(request);
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->status, 201);
  EXPECT_EQ(reply->body, R"({"ok":true})");
  EXPECT_EQ(reply->header("content-type").value_or(""), "application/json");

  auto seen = service.requests_to("PUT", "/v1/thing");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, body);
  EXPECT_EQ(seen[0].header("User-Agent").value_or(""), "QUILLMOR-Launcher/0.0.68");
  EXPECT_EQ(seen[0].header("Authorization").value_or(""), "Bearer secret");
  EXPECT_EQ(seen[0].header("Content-Type").value_or(""), "application/json");
}

// The host connected to is the host the launcher's URL parser reads, whatever curl would make of
// the text: with a "\" before an "@", the parser reads the first host (a backslash ends the
// authority of an https address), curl the second, and only the first ever sees the request.
TEST(HttpClient, ConnectsToTheHostTheParserReads) {
  FakeService checked, other;
  checked.on_prefix("GET", "/", [](const fakes::RecordedRequest&) { return FakeReply::json(200, "{}"); });
  other.on_prefix("GET", "/", [](const fakes::RecordedRequest&) { return FakeReply::json(200, "{}"); });
  auto client = make_client();
  const std::string tricky = checked.base_url() + "\\@localhost:" + std::to_string(other.port()) + "/x";
  auto reply = client->send(
      HttpRequest{HttpMethod::Get, tricky, {{"Authorization", "Bearer secret", true}}, std::nullopt});
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  ASSERT_EQ(checked.requests().size(), 1u);
  EXPECT_EQ(checked.requests()[0].path, "/@localhost:" + std::to_string(other.port()) + "/x");
  EXPECT_TRUE(other.requests().empty());
  // Streams go the same way.
  auto stream = client->open(HttpRequest{HttpMethod::Get, tricky, {}, std::nullopt});
  ASSERT_TRUE(stream.has_value()) << stream.error().message;
  EXPECT_EQ(checked.requests().size(), 2u);
  EXPECT_TRUE(other.requests().empty());
  // Text the parser refuses is never sent.
  for (const std::string& bad :
       {std::string("https://[::1"), std::string("not an address"), std::string("ftp://127.0.0.1/x")}) {
    auto refused = client->send(HttpRequest{HttpMethod::Get, bad, {}, std::nullopt});
    ASSERT_FALSE(refused.has_value()) << bad;
    EXPECT_EQ(refused.error().kind, HttpFailureKind::Network) << bad;
  }
}

TEST(HttpClient, BodylessRequestsCarryNoContentType) {
  FakeService service;
  auto client = make_client();
  for (HttpMethod method : {HttpMethod::Get, HttpMethod::Delete, HttpMethod::Post}) {
    auto reply = client->send(HttpRequest{method, service.base_url() + "/x", {}, std::nullopt});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 404);
  }
  for (const auto& seen : service.requests()) {
    EXPECT_FALSE(seen.header("Content-Type").has_value()) << seen.method;
    EXPECT_TRUE(seen.body.empty());
  }
}

TEST(HttpClient, EnforcesTheBodyLimit) {
  FakeService service;
  auto client = make_client();
  struct Case {
    const char* name;
    std::size_t size;
    bool chunked;
    int status;
    bool accepted;
  };
  const Case cases[] = {
      {"exactly the limit", 262'144, false, 200, true},
      {"declared one above, error status", 262'145, false, 404, false},
      {"undeclared one above", 262'145, true, 200, false},
      {"undeclared at the limit", 262'144, true, 200, true},
  };
  for (const auto& c : cases) {
    FakeReply reply = FakeReply::json(c.status, std::string(c.size, 'a'));
    reply.chunked = c.chunked;
    service.script("GET", "/big", reply);
    auto result = client->send(HttpRequest{HttpMethod::Get, service.base_url() + "/big", {}, std::nullopt});
    if (c.accepted) {
      ASSERT_TRUE(result.has_value()) << c.name;
      EXPECT_EQ(result->body.size(), c.size) << c.name;
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error().kind, HttpFailureKind::BodyTooLarge) << c.name;
    }
  }
}

TEST(HttpClient, DoesNotFollowRedirects) {
  FakeService service;
  FakeReply redirect = FakeReply::json(302, "");
  redirect.headers = {{"Location", service.base_url() + "/elsewhere"}};
  service.script("GET", "/moved", redirect);
  auto client = make_client();
  auto reply = client->send(HttpRequest{HttpMethod::Get, service.base_url() + "/moved", {}, std::nullopt});
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 302);
  EXPECT_EQ(service.count("GET", "/elsewhere"), 0u);
}

TEST(HttpClient, RefusesWhatItMustNotSend) {
  FakeService plain(FakeService::Scheme::Http);
  FakeService tls;
  auto https_only = make_client();
  HttpClientOptions untrusting = trusting_options();
  untrusting.ca_bundle.reset();
  auto no_test_ca = make_client(untrusting);

  struct Case {
    const char* name;
    HttpClient* client;
    HttpRequest request;
  };
  Case cases[] = {
      {"plain http on an https-only client", https_only.get(),
       HttpRequest{HttpMethod::Get, plain.base_url() + "/", {}, std::nullopt}},
      {"server certificate from an untrusted authority", no_test_ca.get(),
       HttpRequest{HttpMethod::Get, tls.base_url() + "/", {}, std::nullopt}},
      {"header value with a line break", https_only.get(),
       HttpRequest{
           HttpMethod::Get, tls.base_url() + "/", {{"Accept-Language", "en\r\nX-Evil: 1"}}, std::nullopt}},
      {"nothing listening", https_only.get(),
       HttpRequest{HttpMethod::Get, "https://127.0.0.1:1/", {}, std::nullopt}},
  };
  for (auto& c : cases) {
    auto reply = c.client->send(c.request);
    ASSERT_FALSE(reply.has_value()) << c.name;
    EXPECT_EQ(reply.error().kind, HttpFailureKind::Network) << c.name;
  }
  EXPECT_TRUE(plain.requests().empty());
  EXPECT_TRUE(tls.requests().empty());
}

TEST(HttpClient, PlainHttpWhenAllowed) {
  FakeService plain(FakeService::Scheme::Http);
  HttpClientOptions options = trusting_options();
  options.allow_plain_http = true;
  auto client = make_client(options);
  auto reply = client->send(HttpRequest{HttpMethod::Get, plain.base_url() + "/", {}, std::nullopt});
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 404);
}

TEST(HttpClient, TakesTheProxyFromTheEnvironment) {
#ifdef _WIN32
  GTEST_SKIP() << "WinHTTP takes the proxy from the system's settings, not the environment";
#endif
  FakeService proxy(FakeService::Scheme::Http);
  HttpClientOptions options = trusting_options();
  options.allow_plain_http = true;
  auto client = make_client(options);
  ::setenv("http_proxy", proxy.base_url().c_str(), 1);
  auto reply = client->send(HttpRequest{HttpMethod::Get, "http://service.invalid/v1/x", {}, std::nullopt});
  ::unsetenv("http_proxy");
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const auto seen = proxy.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "http://service.invalid/v1/x");  // absolute form: asked of the proxy
}

TEST(HttpClient, TimesOutWaitingForTheHeadOrTheBody) {
  FakeService service;
  auto client = make_client();
  FakeReply slow_head = FakeReply::json(200, "{}");
  slow_head.delay = std::chrono::milliseconds(3000);
  service.script("GET", "/slow", slow_head);
  auto head = client->send(HttpRequest{HttpMethod::Get, service.base_url() + "/slow", {}, std::nullopt});
  ASSERT_FALSE(head.has_value());
  EXPECT_EQ(head.error().kind, HttpFailureKind::Network);

  FakeReply stalled = FakeReply::json(200, std::string(4096, 'b'));
  stalled.chunked = true;
  stalled.stall_mid_body = std::chrono::milliseconds(3000);
  service.script("GET", "/stall", stalled);
  auto body = client->send(HttpRequest{HttpMethod::Get, service.base_url() + "/stall", {}, std::nullopt});
  ASSERT_FALSE(body.has_value());
  EXPECT_EQ(body.error().kind, HttpFailureKind::BodyRead);
}

// A time-out before the reply says where the request stopped: a server whose port takes the
// connection but never answers its handshake is told from one that never answers the request.
TEST(HttpClient, ATimeOutSaysWhereTheRequestStopped) {
  auto listener = listen_on_loopback();
  ASSERT_TRUE(listener) << listener.error();
  auto options = trusting_options();
  options.connect_timeout = std::chrono::milliseconds(2000);
  auto client = make_client(options);
  auto silent = client->send(HttpRequest{
      HttpMethod::Get, "https://127.0.0.1:" + std::to_string(listener->port) + "/v1", {}, std::nullopt});
  close_socket(listener->handle);
  ASSERT_FALSE(silent.has_value());
  EXPECT_EQ(silent.error().kind, HttpFailureKind::Network);

  FakeService service;
  FakeReply slow_head = FakeReply::json(200, "{}");
  slow_head.delay = std::chrono::milliseconds(3000);
  service.script("GET", "/slow", slow_head);
  auto unanswered =
      client->send(HttpRequest{HttpMethod::Get, service.base_url() + "/slow", {}, std::nullopt});
  ASSERT_FALSE(unanswered.has_value());
  // Wine's WinHTTP ends a handshake whose reply does not come as a failed handshake; curl says
  // only "Callback aborted" or its own time-out text unless the transport says where.
  EXPECT_NE(silent.error().message.find("TLS handshake"), std::string::npos) << silent.error().message;
  EXPECT_EQ(unanswered.error().message, "the operation timed out waiting for the reply");
}

// A server may close a kept connection just as the next request goes out on it (its idle limit
// ran out meanwhile): that request, one that changes nothing, is answered on a new connection
// instead of failing with nothing received.
TEST(HttpClient, ARequestOnAKeptConnectionItsServerDroppedIsSentAgain) {
  auto listener = listen_on_loopback();
  ASSERT_TRUE(listener) << listener.error();
  std::atomic<int> connections{0};
  // The first connection answers one request and keeps the connection, then takes the next
  // request and closes without a word; every later connection answers.
  std::thread server([&] {
    for (int n = 0; n < 2; ++n) {
      const auto accepted = accept_connection(listener->handle);
      if (accepted.handle == kNoSocket) return;
      ++connections;
      set_socket_timeout(accepted.handle, SocketWait::receive, std::chrono::seconds(10));
      const auto read_request = [&] {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
          const auto got = receive_some(accepted.handle, buffer, sizeof buffer);
          if (got <= 0) return false;
          head.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
      };
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: text/plain\r\n\r\nok";
      if (read_request()) send_some(accepted.handle, answer.data(), answer.size());
      if (n == 0) (void)read_request();  // the next request on it goes unanswered
      close_socket(accepted.handle);
    }
  });
  auto options = trusting_options();
  options.allow_plain_http = true;
  auto client = make_client(options);
  const std::string url = "http://127.0.0.1:" + std::to_string(listener->port) + "/v1/ping";
  auto first = client->send(HttpRequest{HttpMethod::Get, url, {}, std::nullopt});
  ASSERT_TRUE(first) << first.error().message;
  auto second = client->send(HttpRequest{HttpMethod::Get, url, {}, std::nullopt});
  const int seen = connections.load();
  if (seen < 2) wake_loopback_port(listener->port);  // the server still waits for a second one
  server.join();
  close_socket(listener->handle);
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(second->status, 200);
  EXPECT_EQ(second->body, "ok");
  EXPECT_EQ(seen, 2);
}

// What callers sending at once got: how many were answered, and what the others got.
struct AnsweredAtOnce {
  std::atomic<int> answered{0};
  std::mutex failures_lock;
  std::string failures;

  void record(const std::expected<HttpResponse, HttpError>& reply) {
    if (reply && reply->status == 200) {
      ++answered;
      return;
    }
    std::lock_guard held(failures_lock);
    failures += (reply ? "status " + std::to_string(reply->status) : reply.error().message) + "\n";
  }
};

// Runs `call(i)` for each of `callers` threads, all let go at once.
template <class Call>
void call_at_once(int callers, Call call) {
  test::Latch start(callers);
  std::vector<std::thread> threads;
  for (int i = 0; i < callers; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      call(i);
    });
  }
  for (auto& thread : threads) thread.join();
}

// Many first requests at once, each on a session of its own, so that each needs its own TLS
// handshake: every one is answered (Wine's TLS layer, unguarded, fails some and can spin).
TEST(HttpClient, ManyHandshakesAtOnceAreAllAnswered) {
  FakeService service;
  service.on("GET", "/v1/ping", [](const fakes::RecordedRequest&) { return FakeReply::json(200, "{}"); });
  constexpr int kCallers = 48;
  for (int round = 0; round < 3; ++round) {
    std::vector<std::shared_ptr<HttpClient>> clients;
    for (int i = 0; i < kCallers; ++i) clients.push_back(make_client(patient_options()));
    AnsweredAtOnce got;
    call_at_once(kCallers, [&](int i) {
      got.record(
          clients[i]->send(HttpRequest{HttpMethod::Get, service.base_url() + "/v1/ping", {}, std::nullopt}));
    });
    ASSERT_EQ(got.answered.load(), kCallers) << "round " << round << ":\n" << got.failures;
  }
}

// A connection the server closes after its reply is taken down by the transport as the reply
// ends, on whatever thread the system reads it: those ends, meeting new handshakes and other
// connections' traffic, are all answered too.
TEST(HttpClient, ConnectionsEndingWhileOthersShakeHandsAreAllAnswered) {
  FakeService service;
  service.on("GET", "/v1/ping", [](const fakes::RecordedRequest&) {
    auto reply = FakeReply::json(200, "{}");
    reply.headers.emplace_back("Connection", "close");
    return reply;
  });
  constexpr int kCallers = 48;
  constexpr int kCallsEach = 16;
  std::vector<std::shared_ptr<HttpClient>> clients;
  for (int i = 0; i < kCallers; ++i) clients.push_back(make_client(patient_options()));
  AnsweredAtOnce got;
  call_at_once(kCallers, [&](int i) {
    for (int call = 0; call < kCallsEach; ++call) {
      // Half the callers keep their client (a new connection each call, its last one ended
      // by the server); the others also bring a new client with a handshake of its own.
      auto client = i % 2 == 0 ? clients[i] : make_client(patient_options());
      got.record(
          client->send(HttpRequest{HttpMethod::Get, service.base_url() + "/v1/ping", {}, std::nullopt}));
    }
  });
  EXPECT_EQ(got.answered.load(), kCallers * kCallsEach) << got.failures;
}

// Servers end idle kept-alive connections (the fakes after a second): a call after that pause,
// or to a new server that took the port of one that went away, is sent on a live connection and
// answered, never failed because a kept connection had died.
TEST(HttpClient, AConnectionTheServerClosedMeanwhileIsNotUsed) {
  auto client = make_client();
  FakeService first(FakeService::Scheme::Https, std::chrono::seconds(1));
  const std::string body = R"({"n":1})";
  auto post = [&](const std::string& base) {
    return client->send(
        HttpRequest{HttpMethod::Post, base + "/v1/call", {{"Content-Type", "application/json"}}, body});
  };
  ASSERT_TRUE(post(first.base_url()));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  for (int i = 0; i < 3; ++i) {
    auto again = post(first.base_url());
    ASSERT_TRUE(again) << i << ": " << again.error().message;
    EXPECT_EQ(again->status, 404);
  }
  EXPECT_EQ(first.count("POST", "/v1/call"), 4u);
}

}  // namespace
}  // namespace qlm::platform
