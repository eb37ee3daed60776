/*
 * Exercises the pay transport against a local fake service, along with the small functions it
 * relies on for paths, Retry-After values and idempotency keys. A test registers handlers on the
 * fake, sends a PayRequest through the transport and then looks at both sides: the answer returned
 * and the request the fake recorded. A received HTTP answer counts as success in send whatever its
 * status; expect_status is the separate step that turns an unwanted status into a pay error.
 */
#include "pay/pay_transport.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "fakes/fake_service.hpp"
#include "fakes/test_certificates.hpp"

namespace qlm::pay {
namespace {

using fakes::FakeReply;
using fakes::FakeService;

// GoogleTest creates a new fixture object for each test, so recorded requests and handlers start
// empty and requests().at(0) is the test's own first request.
class PayTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The slash added to the base URL is deliberate: the header test below checks that joining it
    // with a path gives one slash, not two. The certificate bundle is needed for the fake's
    // certificate to be accepted.
    auto built = build_pay_agent(service.base_url() + "/", fakes::test_certificates().ca_bundle.string());
    ASSERT_TRUE(built);
    transport = *built;
  }
  // Sends a request with just a path, leaving method, bearer, key and body at their defaults. The
  // handlers it reaches are registered under GET.
  PayResult<PayResponse> get(const std::string& path) {
    PayRequest request;
    request.path = path;
    return transport->send(request);
  }
  // Declared before the transport, so it is destroyed after the fixture has let go of its
  // transport.
  FakeService service;
  std::shared_ptr<PayTransport> transport;
};

TEST(PayPathTest, PathRules) {
  // The prefix has 4 characters, so 252 more give 256, the longest path allowed; one more letter
  // is refused below.
  const std::string long_ok = "/v1/" + std::string(252, 'a');
  ASSERT_EQ(long_ok.size(), 256u);
  for (const std::string& good : {std::string("/v1/"), long_ok, std::string("/.well-known/"),
                                  std::string("/v1/me/wallet/ledger?limit=50&cursor=abc-1_Z")})
    EXPECT_TRUE(is_valid_pay_path(good)) << good;
  // The closing slash of the prefix is required, so /v1 and /.well-known fail on their own.
  // Percent signs are refused altogether, which leaves no encoded spelling of a dot or slash to
  // consider.
  for (const std::string& bad :
       {long_ok + "a", std::string("/.well-known"), std::string("/v2/me"), std::string("/v1/a/../b"),
        std::string("/v1/a%20b"), std::string("/v1/a b"), std::string("/v1/a:b"),
        std::string("/v1/caf\xc3\xa9"), std::string("/v1"), std::string("v1/me"), std::string("/v1/a#b")})
    EXPECT_FALSE(is_valid_pay_path(bad)) << bad;
}

// Surrounding blanks and one leading plus are accepted. The largest 64-bit value still parses, and
// the next number gives no value instead of wrapping to 0. The date form of the header gives no
// value either.
TEST(PayPathTest, RetryAfterValues) {
  const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases = {
      {"120", 120},
      {"+120", 120},
      {"  7  ", 7},
      {"\t9", 9},
      {"0", 0},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
      {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"1\x01", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(parse_retry_after(value), expected) << value;
}

TEST(PayPathTest, IdempotencyKeysAreFreshVersion4Uuids) {
  // The fixed 4 is the version digit, and the set 89ab holds the values allowed for the variant
  // digit.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto key = new_idempotency_key();
    EXPECT_TRUE(std::regex_match(key, form)) << key;
    seen.insert(key);
  }
  // A set drops duplicates, so 200 entries mean that no key was repeated.
  EXPECT_EQ(seen.size(), 200u);
}

TEST_F(PayTransportTest, SendsHeadersAndBodyAsAsked) {
  service.on("POST", "/v1/me/payments", [](const auto&) { return FakeReply::json(201, R"({"ok":true})"); });
  PayRequest request;
  request.method = PayMethod::Post;
  request.path = "/v1/me/payments";
  request.bearer = platform::SecretText(std::string("a.b.c"));
  request.idempotency_key = "k-1";
  // The keys are given as z, a but arrive as a, z, because nlohmann::json keeps object members
  // sorted by key.
  request.body = nlohmann::json{{"z", 1}, {"a", "x"}};
  auto answer = transport->send(request);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 201);
  EXPECT_EQ(answer->body, R"({"ok":true})");
  const auto seen = service.requests().at(0);
  EXPECT_EQ(seen.header("authorization"), "Bearer a.b.c");
  EXPECT_EQ(seen.header("idempotency-key"), "k-1");
  EXPECT_EQ(seen.header("accept"), "application/json");
  EXPECT_EQ(seen.header("content-type"), "application/json");
  // The header is compared whole, so a change of its version part has to be made here too.
  EXPECT_EQ(seen.header("user-agent"), "QUILLMOR-Launcher/0.0.68");
  EXPECT_EQ(seen.body, R"({"a":"x","z":1})");
  // The trailing slash of the base is not doubled.
  EXPECT_EQ(seen.target, "/v1/me/payments");

  service.on("GET", "/v1/me/wallet", [](const auto&) { return FakeReply::json(200, "{}"); });
  ASSERT_TRUE(get("/v1/me/wallet"));
  const auto plain = service.requests().at(1);
  // Unset optional parts leave their headers out entirely; they are not sent with empty values.
  EXPECT_FALSE(plain.header("authorization"));
  EXPECT_FALSE(plain.header("content-type"));
  EXPECT_FALSE(plain.header("idempotency-key"));
}

TEST_F(PayTransportTest, RefusedPathsSendNothing) {
  for (const char* path : {"/v1/a/../b", "/v1/a%2f", "/v2/x"}) {
    auto answer = get(path);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), pay_error_message("PAY_INVALID_INPUT"));
  }
  // An empty record shows that the path check runs before anything is sent, not after a refusal by
  // the service.
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(PayTransportTest, BodyLimitAndRetryAfter) {
  service.on("GET", "/v1/exact",
             [](const auto&) { return FakeReply::json(200, std::string(max_pay_body_bytes, 'x')); });
  service.on("GET", "/v1/over",
             [](const auto&) { return FakeReply::json(200, std::string(max_pay_body_bytes + 1, 'x')); });
  service.on("GET", "/v1/over-chunked", [](const auto&) {
    auto reply = FakeReply::json(200, std::string(max_pay_body_bytes + 1, 'x'));
    // A chunked reply announces no length up front, so the limit has to hold while the body is
    // being read.
    reply.chunked = true;
    return reply;
  });
  service.on("GET", "/v1/limited", [](const auto&) {
    auto reply = FakeReply::json(429, R"({"code":"RATE_LIMITED"})");
    reply.headers.emplace_back("Retry-After", "3600");
    return reply;
  });
  EXPECT_EQ(get("/v1/exact")->body.size(), max_pay_body_bytes);
  EXPECT_EQ(get("/v1/over").error(), pay_error_message("PAY_BAD_RESPONSE"));
  EXPECT_EQ(get("/v1/over-chunked").error(), pay_error_message("PAY_BAD_RESPONSE"));
  auto limited = get("/v1/limited");
  ASSERT_TRUE(limited);
  // The transport reports the wait as sent, 3600. The cut to 900 happens only when expect_status
  // builds the error.
  EXPECT_EQ(limited->retry_after_secs, 3600u);
  auto error = expect_status(std::move(*limited), {200});
  EXPECT_EQ(serialize_pay_error(error.error()).dump(),
            R"({"code":"RATE_LIMITED","status":429,"retryAfterSecs":900})");
}

TEST_F(PayTransportTest, StatusChecksAndRedirects) {
  service.on("GET", "/v1/moved", [](const auto&) {
    FakeReply reply = FakeReply::json(302, "");
    reply.headers.emplace_back("Location", "/v1/elsewhere");
    return reply;
  });
  service.on("GET", "/v1/ok", [](const auto&) { return FakeReply::json(200, "{}"); });
  service.on("GET", "/v1/created", [](const auto&) { return FakeReply::json(201, "{}"); });
  auto moved = get("/v1/moved");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 302);
  EXPECT_EQ(expect_status(std::move(*moved), {200}).error().code, "PAY_REQUEST_FAILED");
  // A redirect is handed back as a plain 302 answer, and its target is never requested.
  EXPECT_EQ(service.count("GET", "/v1/elsewhere"), 0u);
  // A 200 where only 201 is expected is not a failure reported by the service, so it becomes
  // PAY_BAD_RESPONSE, unlike the 302 above, which becomes PAY_REQUEST_FAILED.
  EXPECT_EQ(expect_status(std::move(*get("/v1/ok")), {201}).error(), pay_error_message("PAY_BAD_RESPONSE"));
  EXPECT_TRUE(expect_status(std::move(*get("/v1/ok")), {200, 201}));
  EXPECT_TRUE(expect_status(std::move(*get("/v1/created")), {200, 201}));
}

TEST(PayTransportNetworkTest, NoAnswerAndNoClient) {
  std::string base;
  {
    // The fake lives only inside this block. Its address is kept, but nothing of it is left to
    // answer when the request is sent.
    FakeService gone;
    base = gone.base_url();
  }
  auto transport = build_pay_agent(base, fakes::test_certificates().ca_bundle.string());
  ASSERT_TRUE(transport);
  PayRequest request;
  request.path = "/v1/me/wallet";
  EXPECT_EQ((*transport)->send(request).error(), pay_error_message("PAY_NETWORK"));
  // Without the test authority the fake's certificate is not trusted: no answer either.
  FakeService untrusted;
  // Building succeeds without a bundle; the certificate is rejected only during send, and the
  // caller sees the same PAY_NETWORK code as for a missing server.
  auto strict = build_pay_agent(untrusted.base_url());
  ASSERT_TRUE(strict);
  EXPECT_EQ((*strict)->send(request).error().code, "PAY_NETWORK");
  // This transport takes no address and reports PAY_UNAVAILABLE for a request that is otherwise
  // valid.
  UnavailablePayTransport unavailable;
  EXPECT_EQ(unavailable.send(request).error(), pay_error_message("PAY_UNAVAILABLE"));
}

}  // namespace
}  // namespace qlm::pay
