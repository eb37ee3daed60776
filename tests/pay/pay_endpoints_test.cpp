/*
 * Runs the endpoint functions through the client against a fake payment service and checks both
 * directions. Outgoing, it pins the method, target, exact body and the presence of the token and
 * idempotency headers. Incoming, it pins which statuses count as success and how the others turn
 * into errors. A scripted reply is used up by the next matching request; without one the fake
 * gives its usual answer. The request log has to be emptied between steps, because the main helper
 * expects exactly one entry.
 */
#include "pay/pay_endpoints.hpp"

#include <gtest/gtest.h>

#include "fakes/pay_service.hpp"
#include "fakes/pix_brcode.hpp"
#include "pay_fixture.hpp"

namespace qlm::pay {
namespace {

using fakes::FakeReply;
using fakes::PayServiceFake;
using nlohmann::json;

// Held as std::string so that targets can be joined with +.
const std::string kPayment = PayServiceFake::payment_id;
const std::string kConversion = PayServiceFake::conversion_id;

class PayEndpointsTest : public ::testing::Test {
 protected:
  test::PayFixture fx;
  // Refers into fx, which therefore has to be declared, and so built, first.
  PayClient& client = fx.client();

  // The count check does not stop the test, so an empty log yields an empty record: the caller's
  // comparisons then fail instead of back() being called on an empty list.
  fakes::RecordedRequest only_request() {
    const auto all = fx.service.requests();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? fakes::RecordedRequest{} : all.back();
  }
  // Compares header presence both ways: a key or token that should not be there fails just like a
  // missing one. Clears the log at the end, so the next call in the same test starts from zero.
  void expect_request(const std::string& method, const std::string& target, const std::string& body,
                      bool keyed, bool token = true) {
    const auto r = only_request();
    EXPECT_EQ(r.method, method);
    EXPECT_EQ(r.target, target);
    EXPECT_EQ(r.body, body) << target;
    EXPECT_EQ(r.header("idempotency-key").has_value(), keyed) << target;
    EXPECT_EQ(r.header("authorization").has_value(), token) << target;
    fx.service.clear_requests();
  }
};

TEST_F(PayEndpointsTest, ReadCalls) {
  auto wallet = get_wallet(client);
  ASSERT_TRUE(wallet);
  EXPECT_EQ(wallet->balance_credits, 120u);
  expect_request("GET", "/v1/me/wallet", "", false);

  ASSERT_TRUE(get_ledger_page(client, std::nullopt));
  // The limit comes first and the cursor is added only when there is one. Ledger pages ask for 50
  // entries, payment pages for 20.
  expect_request("GET", "/v1/me/wallet/ledger?limit=50", "", false);
  ASSERT_TRUE(get_ledger_page(client, std::string("abc-1_Z")));
  expect_request("GET", "/v1/me/wallet/ledger?limit=50&cursor=abc-1_Z", "", false);

  ASSERT_TRUE(list_payments_page(client, std::nullopt));
  expect_request("GET", "/v1/me/payments?limit=20", "", false);
  ASSERT_TRUE(list_payments_page(client, std::string("c2")));
  expect_request("GET", "/v1/me/payments?limit=20&cursor=c2", "", false);
  // Deposits have no path of their own here: they are picked out of the general payments list,
  // asked for with a limit of 50 instead of 20.
  auto deposits = list_usdt_payments(client);
  ASSERT_TRUE(deposits);
  EXPECT_TRUE(deposits->empty());
  expect_request("GET", "/v1/me/payments?limit=50", "", false);

  auto payment = get_payment(client, kPayment);
  ASSERT_TRUE(payment);
  EXPECT_EQ(payment->pix_copia_cola, fakes::pix_brcode());
  expect_request("GET", "/v1/me/payments/" + kPayment, "", false);

  ASSERT_TRUE(get_usdt_intent(client));
  expect_request("GET", "/v1/me/usdt-donation-intent", "", false);
  ASSERT_TRUE(get_conversion(client, kConversion));
  expect_request("GET", "/v1/me/conversions/" + kConversion, "", false);
  auto memberships = list_memberships(client);
  ASSERT_TRUE(memberships);
  EXPECT_EQ(memberships->size(), 1u);
  expect_request("GET", "/v1/me/founder-memberships", "", false);
}

TEST_F(PayEndpointsTest, PublicCallsWorkSignedOut) {
  fx.account->sign_out();
  // The card mode is not sent, as the target below shows; it matters only when the reply is read.
  auto packages = list_packages(client, std::string("mp_test"));
  ASSERT_TRUE(packages);
  ASSERT_TRUE(packages->card);
  expect_request("GET", "/v1/donation-packages", "", false, false);
  auto offers = list_conversion_offers(client, "gravewind");
  ASSERT_TRUE(offers);
  expect_request("GET", "/v1/games/gravewind/conversion-offers", "", false, false);
  auto tiers = list_founder_tiers(client, "gravewind");
  ASSERT_TRUE(tiers);
  EXPECT_EQ(tiers->tiers.at(0).tier_id, "silver");
  expect_request("GET", "/v1/games/gravewind/founder-tiers", "", false, false);

  // Calls that need an account fail before a token is asked for, hence the count of 0 below, and
  // nothing reaches the service.
  EXPECT_EQ(get_wallet(client).error(), pay_error_message("PAY_NO_SESSION"));
  EXPECT_EQ(get_usdt_wallet(client).error(), pay_error_message("PAY_NO_SESSION"));
  EXPECT_TRUE(fx.service.requests().empty());
  EXPECT_EQ(fx.account->token_requests(), 0);
}

// Creating a payment, submitting a card, converting and activating a membership carry an
// idempotency key; cancelling and quoting do not.
TEST_F(PayEndpointsTest, MoneyMovingCalls) {
  ASSERT_TRUE(create_pix_payment(client, "d10", "key-pix"));
  // Bodies are compared as text, so the order of the keys counts: they are written alphabetically.
  expect_request("POST", "/v1/me/payments", R"({"method":"pix","package_id":"d10"})", true);

  fx.service.script("POST", "/v1/me/payments", FakeReply::json(201, PayServiceFake::card_payment().dump()));
  ASSERT_TRUE(create_card_payment(client, "d10", "mp_test", CardFunding::debit, "key-card"));
  expect_request("POST", "/v1/me/payments",
                 R"({"card_funding":"debit","card_mode":"mp_test","method":"card","package_id":"d10"})",
                 true);

  CardSubmit submit;
  submit.token = "tok";
  submit.payment_method_id = "visa";
  submit.issuer_id = "25";
  submit.installments = 3;
  // Set to show that it stays on this side: the body checked below has five fields and this is not
  // among them. The payer's email comes in as a separate argument.
  submit.nonce = "never-sent";
  auto submitted = submit_card_token(client, "acct-1", kPayment, submit, "a@b", "key-submit");
  ASSERT_TRUE(submitted);
  // Reads the request directly because the helper checks only that a key is present, while here
  // its value must be the one passed in. The log then has to be cleared by hand.
  const auto r = only_request();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/v1/me/payments/" + kPayment + "/card");
  EXPECT_TRUE(r.header("authorization"));
  EXPECT_EQ(r.header("idempotency-key"), "key-submit");
  EXPECT_EQ(
      r.body,
      R"({"installments":3,"issuer_id":"25","payer_email":"a@b","payment_method_id":"visa","token":"tok"})");
  fx.service.clear_requests();

  auto cancelled = cancel_payment(client, kPayment);
  ASSERT_TRUE(cancelled);
  // A cancelled payment is reported with the state "expired".
  EXPECT_EQ(cancelled->state, "expired");
  expect_request("POST", "/v1/me/payments/" + kPayment + "/cancel", "{}", false);

  ASSERT_TRUE(create_conversion_quote(client, "gravewind", "coins-100"));
  expect_request("POST", "/v1/me/conversion-quotes", R"({"game_id":"gravewind","offer_id":"coins-100"})",
                 false);
  // The account id does not appear in the body. It binds the call to the account that is meant to
  // pay, and a different signed-in account is refused.
  ASSERT_TRUE(create_conversion(client, "acct-1", "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee", "key-conv"));
  expect_request("POST", "/v1/me/conversions",
                 R"({"quote_id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","supporter_public":false})", true);

  // With no membership to renew, the renews field is left out of the body altogether, not sent as
  // null; the second activation shows it present.
  FounderRequest founder{"gravewind", "silver", 100, std::nullopt};
  ASSERT_TRUE(activate_founder_membership(client, "acct-1", founder, "key-f"));
  expect_request(
      "POST", "/v1/me/founder-memberships",
      R"({"expected_price_credits":100,"game_id":"gravewind","supporter_public":false,"tier_id":"silver"})",
      true);
  founder.renews = PayServiceFake::membership_id;
  ASSERT_TRUE(activate_founder_membership(client, "acct-1", founder, "key-f2"));
  expect_request("POST", "/v1/me/founder-memberships",
                 std::string(R"({"expected_price_credits":100,"game_id":"gravewind","renews":")") +
                     PayServiceFake::membership_id + R"(","supporter_public":false,"tier_id":"silver"})",
                 true);
}

TEST_F(PayEndpointsTest, SuccessStatusesAreExact) {
  // The body is a whole payment and 200 is a success in HTTP terms, yet creating a payment accepts
  // 201 and treats this as a bad response.
  fx.service.script("POST", "/v1/me/payments", FakeReply::json(200, PayServiceFake::pix_payment().dump()));
  EXPECT_EQ(create_pix_payment(client, "d10", "k").error(), pay_error_message("PAY_BAD_RESPONSE"));
  const std::string card_path = "/v1/me/payments/" + kPayment + "/card";
  CardSubmit submit;
  // Queued replies are used in order: 200 and 201 pass for a card submission and the 202 queued
  // after them fails.
  for (int status : {200, 201})
    fx.service.script("POST", card_path, FakeReply::json(status, PayServiceFake::card_payment().dump()));
  fx.service.script("POST", card_path, FakeReply::json(202, PayServiceFake::card_payment().dump()));
  EXPECT_TRUE(submit_card_token(client, "acct-1", kPayment, submit, "a@b", "k"));
  EXPECT_TRUE(submit_card_token(client, "acct-1", kPayment, submit, "a@b", "k"));
  EXPECT_FALSE(submit_card_token(client, "acct-1", kPayment, submit, "a@b", "k"));
  // Conversions differ from card submissions: 200 and 202 pass, and the 201 placed last fails.
  for (int status : {200, 202, 201})
    fx.service.script("POST", "/v1/me/conversions",
                      FakeReply::json(status, PayServiceFake::conversion().dump()));
  const std::string quote = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
  EXPECT_TRUE(create_conversion(client, "acct-1", quote, "k"));
  EXPECT_TRUE(create_conversion(client, "acct-1", quote, "k"));
  EXPECT_EQ(create_conversion(client, "acct-1", quote, "k").error(), pay_error_message("PAY_BAD_RESPONSE"));
  fx.service.script(
      "GET", "/v1/me/wallet",
      FakeReply::json(409, PayServiceFake::error_body("INSUFFICIENT_CREDITS", {{"balance_credits", 5}})));
  // The service's own code and status are kept, and the detail balance_credits reaches the caller
  // as balanceCredits.
  EXPECT_EQ(serialize_pay_error(get_wallet(client).error()).dump(),
            R"({"code":"INSUFFICIENT_CREDITS","status":409,"details":{"balanceCredits":5}})");
}

TEST_F(PayEndpointsTest, UsdtWalletCalls) {
  auto linked = get_usdt_wallet(client);
  ASSERT_TRUE(linked);
  // Two layers: the outer result says whether the call worked, the inner optional whether a wallet
  // is linked.
  ASSERT_TRUE(*linked);
  expect_request("GET", "/v1/me/usdt-wallet", "", false);
  // On this read, 404 means that no wallet is linked and counts as success. The status decides,
  // not the code: the body says INTERNAL and the result is still empty. The 403 scripted next
  // stays an error.
  fx.service.script("GET", "/v1/me/usdt-wallet",
                    FakeReply::json(404, PayServiceFake::error_body("INTERNAL")));
  auto none = get_usdt_wallet(client);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  fx.service.script("GET", "/v1/me/usdt-wallet",
                    FakeReply::json(403, PayServiceFake::error_body("PAY_ACCOUNT_HOLD")));
  EXPECT_EQ(get_usdt_wallet(client).error().code, "PAY_ACCOUNT_HOLD");
  fx.service.clear_requests();

  auto link = link_usdt_wallet(client, PayServiceFake::tron_address);
  ASSERT_TRUE(link);
  expect_request("PUT", "/v1/me/usdt-wallet",
                 std::string(R"({"address":")") + PayServiceFake::tron_address + "\"}", false);
  // The call fails on the reply, not on the input: the error is PAY_BAD_RESPONSE, where a refused
  // argument would give PAY_INVALID_INPUT.
  EXPECT_EQ(link_usdt_wallet(client, "TAnotherAddressabcdefghijkmnopqrst").error(),
            pay_error_message("PAY_BAD_RESPONSE"));
  fx.service.clear_requests();

  EXPECT_TRUE(unlink_usdt_wallet(client));
  expect_request("DELETE", "/v1/me/usdt-wallet", "", false);
  // Only 204 unlinks: a wallet the service does not know is its error, not a success.
  fx.service.script("DELETE", "/v1/me/usdt-wallet", FakeReply::json(404, R"({"code":"WALLET_NOT_LINKED"})"));
  const auto unknown = unlink_usdt_wallet(client);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().status, 404);
  // A 200 is refused as well, although it is a success status in HTTP terms.
  fx.service.script("DELETE", "/v1/me/usdt-wallet", FakeReply::json(200, "{}"));
  EXPECT_EQ(unlink_usdt_wallet(client).error(), pay_error_message("PAY_BAD_RESPONSE"));
}

// Ids and cursors become part of the target, so their form is checked before sending. Let through,
// kPayment + "/cancel" would name another endpoint, "a&limit=1000" would add a second limit, and
// "../wallet" would climb out of the conversions path.
TEST_F(PayEndpointsTest, IdsAndCursorsOutsideTheirFormsSendNothing) {
  const auto invalid = pay_error_message("PAY_INVALID_INPUT");
  EXPECT_EQ(get_payment(client, std::string(300, 'a')).error(), invalid);
  EXPECT_EQ(get_payment(client, kPayment + "/cancel").error(), invalid);
  EXPECT_EQ(cancel_payment(client, "x").error(), invalid);
  EXPECT_EQ(get_ledger_page(client, std::string("a&limit=1000")).error(), invalid);
  // A cursor of 129 characters is refused for its length alone, since its letters are allowed.
  EXPECT_EQ(list_payments_page(client, std::string(129, 'a')).error(), invalid);
  EXPECT_EQ(get_conversion(client, "../wallet").error(), invalid);
  EXPECT_EQ(list_founder_tiers(client, "gravewind/x").error(), invalid);
  EXPECT_TRUE(fx.service.requests().empty());
}

TEST_F(PayEndpointsTest, BoundCallsRefuseAnotherAccountAndTokensRenewAfter401) {
  fx.account->sign_in("acct-2");
  // The conversion was meant for acct-1 while acct-2 is signed in, so it stops before the service
  // sees it.
  EXPECT_EQ(create_conversion(client, "acct-1", "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee", "k").error(),
            pay_error_message("PAY_ACCOUNT_CHANGED"));
  EXPECT_TRUE(fx.service.requests().empty());

  ASSERT_TRUE(get_wallet(client));
  fx.service.revoke_tokens();  // the cached token stops working: 401, then a fresh one
  ASSERT_TRUE(get_wallet(client));
  // One token for the first wallet read and one for the repeat after the 401. The refused
  // conversion took none.
  EXPECT_EQ(fx.account->token_requests(), 2);
  const auto requests = fx.service.requests_to("GET", "/v1/me/wallet");
  // The first read, the read answered with 401 and its repeat. The last two must differ in their
  // authorization header, or the revoked token was sent again.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[1].header("authorization"), requests[2].header("authorization"));

  // A public call's 401 is mapped, not repeated.
  fx.service.script("GET", "/v1/donation-packages",
                    FakeReply::json(401, PayServiceFake::error_body("AUTH_UNAUTHORIZED")));
  EXPECT_EQ(serialize_pay_error(list_packages(client, std::nullopt).error()).dump(),
            R"({"code":"AUTH_UNAUTHORIZED","status":401})");
  EXPECT_EQ(fx.service.count("GET", "/v1/donation-packages"), 1u);
}

}  // namespace
}  // namespace qlm::pay
