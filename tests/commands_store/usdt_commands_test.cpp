/*
 * Covers linking a USDT wallet, the deposit instructions and the list of deposits, through
 * commands on a hosted app with a fake pay service. Addresses are checked on the launcher's side
 * before a link is sent, and instructions are shown only if their addresses agree with the
 * built-in one and the linked wallet. The deposit list is cached per account and timed by the
 * StoreApp's own clock, so the tests move time with advance and read the request count to tell a
 * cached answer from a fetched one.
 */
#include <gtest/gtest.h>

#include "store_app.hpp"

namespace qlm::commands {
namespace {

using fakes::FakeReply;
using fakes::PayServiceFake;
using fw::Json;
using testing::pay_error;
using testing::StoreApp;

const std::string kWallet = PayServiceFake::tron_address;

TEST(UsdtDeposits, TheTypedAddressIsCheckedAndTrimmedBeforeItIsLinked) {
  StoreApp app;
  // The spaces in front and the line break at the end are removed before the check, and the bare
  // address is what the service receives.
  auto [status, linked] = app.call("pay_usdt_link", {{"address", "  " + kWallet + "\n"}});
  ASSERT_EQ(status, 200) << linked;
  EXPECT_EQ(linked, (Json{{"address", kWallet}, {"linkedAt", "2026-01-02T03:04:05Z"}}));
  EXPECT_EQ(nlohmann::json::parse(app.service.requests_to("PUT", "/v1/me/usdt-wallet")[0].body),
            (nlohmann::json{{"address", kWallet}}));

  std::string broken = kWallet;
  // Swaps the last character for another valid one, so length and alphabet still fit and only the
  // checksum is wrong. The choice between X and Y makes sure that the character really changes.
  broken.back() = broken.back() == 'X' ? 'Y' : 'X';
  // Besides the damaged copy, these have a wrong first letter or one character too many, or are
  // well formed yet not accepted as a player's wallet, such as the address that deposits are paid
  // into.
  for (const std::string& bad :
       {broken, "A" + kWallet.substr(1), kWallet + "1", std::string(PayServiceFake::deposit_address),
        std::string("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t")}) {
    EXPECT_EQ(app.call("pay_usdt_link", {{"address", bad}}).second, pay_error("PAY_USDT_ADDRESS_INVALID"))
        << bad;
  }
  EXPECT_EQ(app.service.count("PUT", "/v1/me/usdt-wallet"), 1u);

  // The service may still refuse an address that passed here. The player gets the same code as for
  // a local refusal, with status 422 in place of 0.
  app.service.script("PUT", "/v1/me/usdt-wallet",
                     FakeReply::json(422, PayServiceFake::error_body("VALIDATION_FAILED")));
  EXPECT_EQ(app.call("pay_usdt_link", {{"address", kWallet}}).second,
            pay_error("PAY_USDT_ADDRESS_INVALID", 422));
  app.service.script("PUT", "/v1/me/usdt-wallet",
                     FakeReply::json(409, PayServiceFake::error_body("WALLET_IN_USE")));
  EXPECT_EQ(app.call("pay_usdt_link", {{"address", kWallet}}).second, pay_error("WALLET_IN_USE", 409));
}

TEST(UsdtDeposits, TheWalletAndItsUnlink) {
  StoreApp app;
  EXPECT_EQ(app.call("pay_usdt_wallet").second,
            (Json{{"wallet", {{"address", kWallet}, {"linkedAt", "2026-01-02T03:04:05Z"}}}}));
  // A 404 means that no wallet is linked, which is a normal answer with a null wallet and not an
  // error.
  app.service.script("GET", "/v1/me/usdt-wallet",
                     FakeReply::json(404, PayServiceFake::error_body("NOT_FOUND")));
  EXPECT_EQ(app.call("pay_usdt_wallet").second, (Json{{"wallet", nullptr}}));
  EXPECT_EQ(app.call("pay_usdt_unlink"), (std::pair<int, Json>{200, nullptr}));
}

TEST(UsdtDeposits, InstructionsShowOnlyTheBuiltInAddressForTheLinkedWallet) {
  StoreApp app;
  auto [status, intent] = app.call("pay_usdt_intent");
  ASSERT_EQ(status, 200) << intent;
  EXPECT_EQ(intent["receiveAddress"], PayServiceFake::deposit_address);
  EXPECT_EQ(intent["fromAddress"], kWallet);
  EXPECT_EQ(intent["minAmount"], "5.000000");
  EXPECT_EQ(intent["suggestedAmounts"], Json::array({10, 25}));
  EXPECT_EQ(intent["qr"]["side"], 37);  // 34 bytes at level M: version 3 and its quiet zone
  EXPECT_EQ(intent["monthRemainingCredits"], 900);

  auto other = PayServiceFake::usdt_intent();
  std::string address = PayServiceFake::deposit_address;
  // One changed character gives an address of the same length that is not the built-in one. The
  // whole answer is refused, so the player never sees an address the launcher does not know.
  address[5] = address[5] == 'V' ? 'W' : 'V';
  other["receive_address"] = address;
  app.service.script("GET", "/v1/me/usdt-donation-intent", FakeReply::json(200, other.dump()));
  EXPECT_EQ(app.call("pay_usdt_intent").second, pay_error("PAY_BAD_RESPONSE"));

  // The intent is normal again, but no wallet is linked to match its sender address. The next case
  // links a different wallet, and both mismatches are refused alike.
  app.service.script("GET", "/v1/me/usdt-wallet",
                     FakeReply::json(404, PayServiceFake::error_body("NOT_FOUND")));
  EXPECT_EQ(app.call("pay_usdt_intent").second, pay_error("PAY_BAD_RESPONSE"));
  app.service.script(
      "GET", "/v1/me/usdt-wallet",
      FakeReply::json(200, PayServiceFake::usdt_wallet("TPAGGBeRVigwEftwf7MsX2FcyHbMiwpZRL").dump()));
  EXPECT_EQ(app.call("pay_usdt_intent").second, pay_error("PAY_BAD_RESPONSE"));
}

TEST(UsdtDeposits, TheListIsKeptTenSecondsForItsAccountOnly) {
  StoreApp app;
  // Puts a card-free Pix payment before the deposit in the shared payments list; the command has
  // to leave it out, hence the single entry expected below.
  auto with_deposit = [](nlohmann::json deposit) {
    return FakeReply::json(200, nlohmann::json{{"items", {PayServiceFake::pix_payment(), deposit}}}.dump());
  };
  app.service.script("GET", "/v1/me/payments",
                     with_deposit(PayServiceFake::usdt_payment("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee")));
  auto [status, deposits] = app.call("pay_usdt_deposits");
  ASSERT_EQ(status, 200) << deposits;
  ASSERT_EQ(deposits.size(), 1u);
  EXPECT_EQ(deposits[0]["amount"], "25.000000");
  EXPECT_EQ(deposits[0]["txHash"], std::string(64, 'a'));

  app.advance(std::chrono::seconds(5));
  EXPECT_EQ(app.call("pay_usdt_deposits").second, deposits);
  EXPECT_EQ(app.service.count("GET", "/v1/me/payments"), 1u);
  // The second step brings the age to exactly ten seconds, and that already counts as expired: the
  // list is kept for less than ten seconds, not up to and including ten.
  app.advance(std::chrono::seconds(5));
  EXPECT_EQ(app.call("pay_usdt_deposits").first, 200);
  EXPECT_EQ(app.service.count("GET", "/v1/me/payments"), 2u);

  // A link empties the list at once; another account never sees it.
  EXPECT_EQ(app.call("pay_usdt_link", {{"address", kWallet}}).first, 200);
  // The clock has not moved since the last fetch, so the third request is due to the link alone.
  // The fourth, below, is due to the change of account.
  EXPECT_EQ(app.call("pay_usdt_deposits").first, 200);
  EXPECT_EQ(app.service.count("GET", "/v1/me/payments"), 3u);
  app.account->sign_in("acct-2");
  EXPECT_EQ(app.call("pay_usdt_deposits").first, 200);
  EXPECT_EQ(app.service.count("GET", "/v1/me/payments"), 4u);
}

TEST(UsdtDeposits, ASignOutDuringTheFetchDropsTheList) {
  StoreApp app;
  // The handler signs the player out while the request is under way, so the reply is good but
  // arrives for an account that is no longer there.
  app.service.on("GET", "/v1/me/payments", [&app](const fakes::RecordedRequest&) {
    app.account->sign_out();
    return FakeReply::json(200, R"({"items":[]})");
  });
  EXPECT_EQ(app.call("pay_usdt_deposits").second, pay_error("PAY_ACCOUNT_CHANGED"));
  app.account->sign_in("acct-1");
  app.service.on("GET", "/v1/me/payments",
                 [](const fakes::RecordedRequest&) { return FakeReply::json(200, R"({"items":[]})"); });
  // The dropped reply was not cached as a failure: the same account, signed in again, fetches
  // afresh and gets an empty list.
  EXPECT_EQ(app.call("pay_usdt_deposits").second, Json::array());
}

}  // namespace
}  // namespace qlm::commands
