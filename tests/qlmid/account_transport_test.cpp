/*
 * Exercises the HTTP transport against a fake service, from an account request through the headers
 * and body on the wire to the decoded reply or error. The tests build a client for a base address,
 * wrap it in a transport, send, and then compare what came back with what the fake recorded. They
 * keep two layers apart: the transport hands over a reply even for a status such as 302 or 404,
 * and decoding the body is a later step. Failures below HTTP, such as a refused connection or
 * certificate, come back as client codes.
 */
#include "qlmid/account_transport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "client_harness.hpp"
#include "qlmid/account.hpp"

namespace qlm::qlmid {
namespace {

using fakes::FakeReply;
using fakes::FakeService;

// The service is declared first because the transport's initializer asks it for its base address,
// and members are built in order of declaration.
struct TransportFixture : ::testing::Test {
  FakeService service;
  HttpAccountTransport transport{
      *build_launcher_http_client(service.base_url(), testing::test_http_options())};
};

TEST_F(TransportFixture, RequestShapes) {
  // Sent with no body set, yet the service must see "{}" with a JSON content type; the Put and
  // Delete below, also without a body, must send neither.
  auto post = new_account_request(AccountMethod::Post, "/v1/auth/logout-all");
  ASSERT_TRUE(transport.send(post));
  auto get = new_account_request(AccountMethod::Get, "/v1/me");
  get.bearer = platform::SecretText(std::string_view("tok-123"));
  get = with_accept_language(std::move(get), "pt-BR, en;q=0.5");
  ASSERT_TRUE(transport.send(get));
  for (auto method : {AccountMethod::Put, AccountMethod::Delete}) {
    ASSERT_TRUE(transport.send(new_account_request(method, "/v1/plain")));
  }
  auto put = with_body(new_account_request(AccountMethod::Put, "/v1/body"), {{"b", 1}, {"a", "x"}});
  ASSERT_TRUE(transport.send(put));

  // Requests are recorded in the order sent: 0 is the Post, 1 the Get, 2 and 3 the plain Put and
  // Delete, 4 the Put with a body. A send added above shifts these indexes.
  const auto seen = service.requests();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].body, "{}");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("Accept"), "application/json");
  EXPECT_FALSE(seen[0].header("Authorization"));
  EXPECT_FALSE(seen[0].header("Accept-Language"));
  EXPECT_EQ(seen[1].header("Authorization"), "Bearer tok-123");
  EXPECT_EQ(seen[1].header("Accept-Language"), "pt-BR, en;q=0.5");
  EXPECT_FALSE(seen[1].header("Content-Type"));
  for (int i : {2, 3}) {
    EXPECT_TRUE(seen[i].body.empty());
    EXPECT_FALSE(seen[i].header("Content-Type")) << seen[i].method;
  }
  EXPECT_EQ(seen[4].body, R"({"a":"x","b":1})");  // keys in ascending byte order
  EXPECT_EQ(seen[4].header("User-Agent"), "QUILLMOR-Launcher/0.0.68");
}

TEST_F(TransportFixture, RepliesAndLimits) {
  // The redirect must not be followed: the 302 itself is the reply, its empty body yields code
  // UNKNOWN with the status kept, and the target is never requested.
  FakeReply redirect = FakeReply::json(302, "");
  redirect.headers = {{"Location", service.base_url() + "/v1/elsewhere"}};
  service.script("GET", "/v1/me", redirect);
  auto moved = decode_account(*transport.send(new_account_request(AccountMethod::Get, "/v1/me")));
  ASSERT_FALSE(moved);
  EXPECT_EQ(serialize_account_error(moved.error()).dump(), R"({"code":"UNKNOWN","status":302})");
  EXPECT_EQ(service.count("GET", "/v1/elsewhere"), 0u);

  FakeReply retry = FakeReply::json(429, R"({"code":"RATE_LIMITED"})");
  // Spaces around the number and a leading plus sign are accepted, so " +120 " reads as 120.
  retry.headers = {{"Retry-After", " +120 "}};
  service.script("GET", "/v1/me", retry);
  auto limited = transport.send(new_account_request(AccountMethod::Get, "/v1/me"));
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->retry_after, 120u);

  // 262,145 bytes is 256 KiB plus one. The size failure replaces the 404, so the caller gets an
  // error and no reply.
  service.script("GET", "/v1/me", FakeReply::json(404, std::string(262'145, ' ')));
  auto oversize = transport.send(new_account_request(AccountMethod::Get, "/v1/me"));
  ASSERT_FALSE(oversize);
  EXPECT_EQ(oversize.error(), account_error_from_message("CLIENT_BAD_RESPONSE"));

  const std::string record = fakes::AccountServiceFake::account_record("a").dump();
  // White space after the JSON value is allowed, but a second value, here " 1", makes the whole
  // body unreadable.
  service.script("GET", "/v1/me", FakeReply::json(200, record + "\n\n"));
  EXPECT_TRUE(decode_account(*transport.send(new_account_request(AccountMethod::Get, "/v1/me"))));
  service.script("GET", "/v1/me", FakeReply::json(200, record + " 1"));
  auto trailing = decode_account(*transport.send(new_account_request(AccountMethod::Get, "/v1/me")));
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().code, "CLIENT_BAD_RESPONSE");
}

TEST(AccountTransport, FailuresCarryClientCodes) {
  UnavailableAccountTransport unavailable;
  EXPECT_EQ(unavailable.send(new_account_request(AccountMethod::Get, "/v1/me")).error(),
            account_error_from_message("CLIENT_INTERNAL"));

  FakeService plain(FakeService::Scheme::Http);
  // A loopback plain-http base may use http; an https-only client refuses it.
  HttpAccountTransport local{*build_launcher_http_client(plain.base_url(), testing::test_http_options())};
  EXPECT_TRUE(local.send(new_account_request(AccountMethod::Get, "/v1/me")));
  auto options = testing::test_http_options();
  HttpAccountTransport tls_only{*build_launcher_http_client("https://127.0.0.1:1", options)};
  // Whether plain http is allowed is settled from the base given at build time. Changing the
  // address afterwards leaves this client https-only, so it must refuse the http service.
  LauncherHttpClient forced = *build_launcher_http_client("https://127.0.0.1:1", options);
  forced.base_address = plain.base_url();
  HttpAccountTransport refusing{forced};
  auto refused = refusing.send(new_account_request(AccountMethod::Get, "/v1/me"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), account_error_from_message("CLIENT_NETWORK"));
  EXPECT_EQ(tls_only.send(new_account_request(AccountMethod::Get, "/v1/me")).error().code, "CLIENT_NETWORK");

  auto bad_header = new_account_request(AccountMethod::Get, "/v1/me");
  // A line break in a header value must fail the send before anything goes out. The count of 1
  // below is the first send through the local client; neither the refused request nor this one
  // arrived.
  bad_header.language = "en\r\nX-Injected: 1";
  EXPECT_EQ(local.send(bad_header).error().code, "CLIENT_NETWORK");
  EXPECT_EQ(plain.count("GET", "/v1/me"), 1u);
}

TEST(AccountTransport, TrustsTheTestAuthorityThroughTheCaBundleSetting) {
  FakeService service;
  ::unsetenv("QLM_CA_BUNDLE");
  // Building succeeds without the test authority, since the certificate is checked only when a
  // connection is made; the failure shows up in the send.
  auto untrusted = build_launcher_http_client(service.base_url());
  ASSERT_TRUE(untrusted);
  EXPECT_EQ(HttpAccountTransport(*untrusted).send(new_account_request(AccountMethod::Get, "/")).error().code,
            "CLIENT_NETWORK");
  ::setenv("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string().c_str(), 1);
  // The setting is read while the client is built, so it can be unset again before the send and
  // the client still accepts the certificate.
  auto trusted = build_launcher_http_client(service.base_url());
  ::unsetenv("QLM_CA_BUNDLE");
  ASSERT_TRUE(trusted);
  auto reply = HttpAccountTransport(*trusted).send(new_account_request(AccountMethod::Get, "/"));
  ASSERT_TRUE(reply);
  // Any HTTP status proves that the TLS handshake succeeded, so a 404 for "/" is enough.
  EXPECT_EQ(reply->status, 404);
}

}  // namespace
}  // namespace qlm::qlmid

namespace qlm::qlmid {
namespace {

// The client the launcher builds for itself (tests build theirs with shorter waits).
TEST(AccountTransport, TheLaunchersOwnClientWaitsTenSecondsToConnectAndTwentyForReplies) {
  // No request is sent here; the test reads the options of a client built without test options,
  // once for an https base and once for loopback http, where only the plain-http permission
  // differs.
  for (const char* base : {"https://accounts.quillmor.test", "http://127.0.0.1:8080"}) {
    auto built = build_launcher_http_client(base);
    ASSERT_TRUE(built) << base;
    const auto& options = built->client->options();
    EXPECT_EQ(options.connect_timeout, std::chrono::seconds(10)) << base;
    EXPECT_EQ(options.read_timeout, std::chrono::seconds(20)) << base;
    EXPECT_EQ(options.user_agent, launcher_user_agent) << base;
    EXPECT_EQ(options.body_limit, reply_body_limit) << base;
    EXPECT_EQ(options.allow_plain_http, std::string_view(base).starts_with("http:")) << base;
    EXPECT_EQ(built->base_address, base);
  }
}

}  // namespace
}  // namespace qlm::qlmid
