/*
 * Runs the store's read commands through a hosted app against a fake pay service, and compares
 * both the answers and the requests that reached the service. Each test builds its own StoreApp,
 * so scripted replies and recorded requests start empty. A call passes the argument checks first
 * and then the session check where the command needs one, and only then becomes a GET. Failures
 * come back as an error object with a code and a status, where status 0 means that the error
 * carries no HTTP status.
 */
#include <gtest/gtest.h>

#include "store_app.hpp"

namespace qlm::commands {
namespace {

using fw::Json;
using testing::pay_error;
using testing::StoreApp;

TEST(StoreReads, TheWalletAndItsPagesAsTheInterfaceGetsThem) {
  StoreApp app;
  auto [status, wallet] = app.call("pay_wallet");
  ASSERT_EQ(status, 200) << wallet;
  EXPECT_EQ(wallet, (Json{{"balanceCredits", 120},
                          {"hold", false},
                          {"ledgerSeq", 7},
                          {"updatedAt", "2026-01-02T03:04:05Z"}}));

  // No cursor and a null cursor both ask for the first page.
  for (const Json& args : {Json::object(), Json{{"cursor", nullptr}}}) {
    auto [s, page] = app.call("pay_ledger", args);
    ASSERT_EQ(s, 200) << page;
    EXPECT_EQ(page["items"].size(), 2u);
    EXPECT_FALSE(page.contains("nextCursor"));
  }
  const auto ledger = app.service.requests_to("GET", "/v1/me/wallet/ledger");
  ASSERT_EQ(ledger.size(), 2u);
  // Index 1 is the call with the null cursor: null adds no cursor parameter to the target, just
  // like a missing one.
  EXPECT_EQ(ledger[1].target, "/v1/me/wallet/ledger?limit=50");

  // 128 characters is the longest cursor that passes; the next test shows 129 being refused.
  const std::string longest(128, 'a');
  EXPECT_EQ(app.call("pay_payments", {{"cursor", longest}}).first, 200);
  EXPECT_EQ(app.service.requests_to("GET", "/v1/me/payments").back().target,
            "/v1/me/payments?limit=20&cursor=" + longest);

  auto [ms, memberships] = app.call("pay_memberships");
  ASSERT_EQ(ms, 200) << memberships;
  ASSERT_TRUE(memberships.is_array());
  EXPECT_EQ(memberships[0]["tierId"], "silver");
}

TEST(StoreReads, MalformedCursorsAreRefusedBeforeAnyRequest) {
  StoreApp app;
  // These are the empty cursor, one character too many, and characters with a meaning inside a
  // URL. Put into the target as it stands, "a&b" would start a second query parameter.
  for (const std::string& bad : {std::string(), std::string(129, 'a'), std::string("a&b"), std::string("a/b"),
                                 std::string("a%20"), std::string("a b")}) {
    EXPECT_EQ(app.call("pay_ledger", {{"cursor", bad}}),
              (std::pair<int, Json>{400, pay_error("PAY_INVALID_INPUT")}))
        << bad;
    EXPECT_EQ(app.call("pay_payments", {{"cursor", bad}}).second, pay_error("PAY_INVALID_INPUT")) << bad;
  }
  // The two counts are added, so one stray request on either route fails the test.
  EXPECT_EQ(app.service.count("GET", "/v1/me/wallet/ledger") + app.service.count("GET", "/v1/me/payments"),
            0u);

  // Arguments of the wrong type are the framework's text, not a payment error.
  auto [status, text] = app.call("pay_ledger", {{"cursor", 5}});
  EXPECT_EQ(status, 400);
  ASSERT_TRUE(text.is_string()) << text;
  EXPECT_NE(text.get<std::string>().find("cursor"), std::string::npos);
  // A missing argument takes the same way as one of the wrong type: the answer is a plain string,
  // not an object with a code.
  EXPECT_TRUE(app.call("pay_create_charge").second.is_string());
}

TEST(StoreReads, SignedOutOnlyThePublicListsAnswer) {
  StoreApp app(/*signed_in=*/false);
  EXPECT_EQ(app.call("pay_wallet").second, pay_error("PAY_NO_SESSION"));
  auto [status, packages] = app.call("pay_packages");
  ASSERT_EQ(status, 200) << packages;
  EXPECT_EQ(packages["items"],
            (Json::array({{{"packageId", "d10"}, {"credits", 10}, {"amountCents", 1000}, {"feeCents", 0}}})));
  EXPECT_EQ(packages["card"]["mode"], "mp_test");
  EXPECT_EQ(app.call("pay_offers", {{"gameId", "gravewind"}}).first, 200);
  EXPECT_EQ(app.call("pay_founder_tiers", {{"gameId", "gravewind"}}).first, 200);
  EXPECT_EQ(app.call("pay_usdt_deposits").second, pay_error("PAY_NO_SESSION"));
}

TEST(StoreReads, ServiceErrorsKeepTheirStatusRetryAndDetails) {
  StoreApp app;
  auto limited = fakes::FakeReply::json(429, fakes::PayServiceFake::error_body("RATE_LIMITED"));
  limited.headers = {{"Retry-After", "12"}};
  // A scripted reply serves one request and is then used up. The last call of this test relies on
  // that: with the three scripts spent, the fake answers with its normal wallet again.
  app.service.script("GET", "/v1/me/wallet", limited);
  EXPECT_EQ(app.call("pay_wallet").second,
            (Json{{"code", "RATE_LIMITED"}, {"status", 429}, {"retryAfterSecs", 12}}));
  // The body is 307,200 spaces followed by an empty object. Although the service said 200, the
  // player gets an error, and its status is 0 because no HTTP failure took place.
  app.service.script("GET", "/v1/me/wallet",
                     fakes::FakeReply::json(200, std::string(300 * 1024, ' ') + "{}"));
  EXPECT_EQ(app.call("pay_wallet").second, pay_error("PAY_BAD_RESPONSE"));
  app.service.script("GET", "/v1/me/wallet", fakes::FakeReply::json(502, "<html>bad gateway</html>"));
  // An HTML body holds no error code to pass on, so the launcher's own code stands in for it while
  // the 502 is kept.
  EXPECT_EQ(app.call("pay_wallet").second, pay_error("PAY_UNAVAILABLE", 502));
  EXPECT_EQ(app.call("pay_wallet").first, 200);
}

}  // namespace
}  // namespace qlm::commands
