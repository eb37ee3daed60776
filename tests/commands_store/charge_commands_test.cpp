/*
 * Exercises PIX charges through the launcher's commands against the fake pay service: creating
 * one, opening its QR again, reading its status and cancelling it. A created or reopened payment
 * is compared with what was asked for, and its code is checked, before the QR is handed out. Input
 * errors are caught before any payment request, a broken connection gets one repeat, and a refusal
 * by the service gets none. Scripted replies are used up one per request and in order, after which
 * the fake gives its usual answer, so the request counts show when the launcher really asked.
 */
#include <gtest/gtest.h>

#include "fakes/pix_brcode.hpp"
#include "platform/settings/store_settings.hpp"
#include "store_app.hpp"
#include "support/wine.hpp"

namespace qlm::commands {
namespace {

using fakes::FakeReply;
using fakes::PayServiceFake;
using fw::Json;
using testing::pay_error;
using testing::StoreApp;

const std::string kPayment = PayServiceFake::payment_id;
const std::string kPaymentPath = "/v1/me/payments/" + kPayment;

FakeReply created(const nlohmann::json& payment) { return FakeReply::json(201, payment.dump()); }

TEST(PixCharges, ACheckedChargeComesWithItsQrAndTheBuiltInReceiver) {
  StoreApp app;
  auto [status, charge] = app.call("pay_create_charge", {{"packageId", "d10"}});
  ASSERT_EQ(status, 200) << charge;
  EXPECT_EQ(charge["payment"]["paymentId"], kPayment);
  EXPECT_EQ(charge["payment"]["state"], "created");
  EXPECT_EQ(charge["pixCode"], fakes::pix_brcode());
  // The receiver shown to the player is compared with the launcher's own settings, not with
  // anything taken from the service's reply.
  const auto settings = platform::store_settings();
  EXPECT_EQ(charge["receiverName"], settings.pix_receiver_name);
  EXPECT_EQ(charge["receiverCnpj"], settings.pix_receiver_cnpj);
  EXPECT_GE(charge["qr"]["side"].get<int>(), 29);
  // The path starts at 4,4, which leaves a margin of four modules, and its first run is 7 wide:
  // the top edge of the QR's corner square.
  EXPECT_TRUE(charge["qr"]["path"].get<std::string>().starts_with("M4 4h7v1h-7z"));

  // The package list was fetched once and kept for the next charge; each charge has its own key.
  EXPECT_EQ(app.call("pay_create_charge", {{"packageId", "d10"}}).first, 200);
  EXPECT_EQ(app.service.count("GET", "/v1/donation-packages"), 1u);
  const auto posts = app.service.requests_to("POST", "/v1/me/payments");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(posts[0].body), (nlohmann::json{{"method", "pix"}, {"package_id", "d10"}}));
  // Both keys must be present before the next line dereferences them, so this check has to stop
  // the test.
  ASSERT_TRUE(posts[0].header("Idempotency-Key") && posts[1].header("Idempotency-Key"));
  EXPECT_NE(*posts[0].header("Idempotency-Key"), *posts[1].header("Idempotency-Key"));
}

TEST(PixCharges, UnknownPackagesNeverReachTheService) {
  StoreApp app;
  // D5 has the wrong case, d20 is not a known id and the last is empty. They fail on the id alone,
  // so not even the package list is fetched. The d5 case below passes that step and is refused by
  // the list, still with no payment request.
  for (const char* bad : {"D5", "d20", ""})
    EXPECT_EQ(app.call("pay_create_charge", {{"packageId", bad}}).second, pay_error("PAY_INVALID_INPUT"))
        << bad;
  EXPECT_EQ(app.service.count("GET", "/v1/donation-packages"), 0u);
  // A valid id that the package list does not offer by PIX.
  EXPECT_EQ(app.call("pay_create_charge", {{"packageId", "d5"}}).second, pay_error("PAY_INVALID_INPUT"));
  EXPECT_EQ(app.service.count("POST", "/v1/me/payments"), 0u);
}

TEST(PixCharges, ATransportFailureIsRepeatedOnceWithTheSameKey) {
  // The fake cuts a chunked body by closing the connection; WinHTTP hides the chunks from its caller.
  if (test::under_wine())
    GTEST_SKIP() << "Wine's WinHTTP reads a chunked body cut off by a closed connection as complete";
  StoreApp app;
  app.service.script("POST", "/v1/me/payments", FakeReply::broken());
  EXPECT_EQ(app.call("pay_create_charge", {{"packageId", "d10"}}).first, 200);
  auto posts = app.service.requests_to("POST", "/v1/me/payments");
  ASSERT_EQ(posts.size(), 2u);
  // The repeat carries the first request's key, so a service that had already created the payment
  // before the connection broke can recognise it and need not create a second one.
  EXPECT_EQ(posts[0].header("Idempotency-Key"), posts[1].header("Idempotency-Key"));

  app.service.clear_requests();
  app.service.script("POST", "/v1/me/payments", FakeReply::broken());
  // Two broken replies use up the first try and its one repeat. The command then gives up with
  // PAY_NETWORK after exactly 2 requests.
  app.service.script("POST", "/v1/me/payments", FakeReply::broken());
  EXPECT_EQ(app.call("pay_create_charge", {{"packageId", "d10"}}).second, pay_error("PAY_NETWORK"));
  EXPECT_EQ(app.service.count("POST", "/v1/me/payments"), 2u);
}

TEST(PixCharges, ARefusalIsNotRepeated) {
  StoreApp app;
  app.service.script("POST", "/v1/me/payments",
                     FakeReply::json(429, PayServiceFake::error_body("RATE_LIMITED")));
  // The service's own code is passed on. A 429 is a complete answer and not a transport failure,
  // so the single repeat does not apply.
  EXPECT_EQ(app.call("pay_create_charge", {{"packageId", "d10"}}).second["code"], "RATE_LIMITED");
  EXPECT_EQ(app.service.count("POST", "/v1/me/payments"), 1u);
}

TEST(PixCharges, AChargeTheLauncherCannotVouchForIsRefusedAndLeftAlone) {
  StoreApp app;
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> change;
    const char* code;
  };
  // The error tells which check failed. A code that is present but has the wrong host, amount or
  // checksum gives PAY_QR_REFUSED. A payment that lacks the code, is already paid or has another
  // price gives PAY_BAD_RESPONSE; the 1100 used here is the card price of d10, with its fee.
  const Case cases[] = {
      {"foreign host",
       [](nlohmann::json& p) {
         p["pix_copia_cola"] = fakes::pix_brcode(fakes::PixCharge().at("qr.other.invalid"));
       },
       "PAY_QR_REFUSED"},
      {"other amount",
       [](nlohmann::json& p) { p["pix_copia_cola"] = fakes::pix_brcode(fakes::PixCharge().asking("1.00")); },
       "PAY_QR_REFUSED"},
      {"bad crc",
       [](nlohmann::json& p) {
         std::string c = p["pix_copia_cola"];
         // The last character belongs to the code's checksum. Choosing between A and B makes sure
         // that it really changes, whatever it was.
         c.back() = c.back() == 'A' ? 'B' : 'A';
         p["pix_copia_cola"] = c;
       },
       "PAY_QR_REFUSED"},
      {"no code", [](nlohmann::json& p) { p.erase("pix_copia_cola"); }, "PAY_BAD_RESPONSE"},
      {"paid", [](nlohmann::json& p) { p["state"] = "paid"; }, "PAY_BAD_RESPONSE"},
      {"other price", [](nlohmann::json& p) { p["amount_cents"] = 1100; }, "PAY_BAD_RESPONSE"},
  };
  for (const auto& c : cases) {
    auto payment = PayServiceFake::pix_payment();
    c.change(payment);
    app.service.script("POST", "/v1/me/payments", created(payment));
    EXPECT_EQ(app.call("pay_create_charge", {{"packageId", "d10"}}).second, pay_error(c.code)) << c.name;
  }
  // None of the refused charges is cancelled: the launcher reports the error and leaves the
  // payment as the service has it.
  EXPECT_EQ(app.service.count("POST", kPaymentPath + "/cancel"), 0u);
}

TEST(PixCharges, ReopeningAChargeChecksItAgain) {
  StoreApp app;
  auto [status, view] = app.call("pay_charge_qr", {{"paymentId", kPayment}});
  ASSERT_EQ(status, 200) << view;
  EXPECT_EQ(view["pixCode"], fakes::pix_brcode());

  auto paid = PayServiceFake::pix_payment();
  paid["state"] = "paid";
  app.service.script("GET", kPaymentPath, FakeReply::json(200, paid.dump()));
  // The clock has not moved since the first reading, yet the new paid state is seen, so this
  // command asks the service each time and does not reuse an earlier answer. Another PIX state or
  // a card payment is a bad response, while a USDT payment counts as a wrong id from the caller.
  EXPECT_EQ(app.call("pay_charge_qr", {{"paymentId", kPayment}}).second, pay_error("PAY_BAD_RESPONSE"));
  app.service.script("GET", kPaymentPath, FakeReply::json(200, PayServiceFake::card_payment().dump()));
  EXPECT_EQ(app.call("pay_charge_qr", {{"paymentId", kPayment}}).second, pay_error("PAY_BAD_RESPONSE"));
  app.service.script("GET", kPaymentPath,
                     FakeReply::json(200, PayServiceFake::usdt_payment(kPayment).dump()));
  EXPECT_EQ(app.call("pay_charge_qr", {{"paymentId", kPayment}}).second, pay_error("PAY_INVALID_INPUT"));
  // The status of the same payments is answered whatever they are.
  app.service.script("GET", kPaymentPath,
                     FakeReply::json(200, PayServiceFake::usdt_payment(kPayment).dump()));
  EXPECT_EQ(app.call("pay_charge_status", {{"paymentId", kPayment}}).second["method"], "usdt_trc20");

  // The ids break the form of a lower-case UUID in turn: upper-case letters, version digit 0,
  // version digit 9, and a fourth group starting with c, where the standard variant allows 8, 9, a
  // or b.
  for (const std::string bad :
       {"6F1C2D3E-4B5A-4C6D-8E7F-0123456789AB", "6f1c2d3e-4b5a-0c6d-8e7f-0123456789ab",
        "6f1c2d3e-4b5a-9c6d-8e7f-0123456789ab", "6f1c2d3e-4b5a-4c6d-ce7f-0123456789ab"}) {
    for (const char* command : {"pay_charge_qr", "pay_charge_status", "pay_cancel_charge"})
      EXPECT_EQ(app.call(command, {{"paymentId", bad}}).second, pay_error("PAY_INVALID_INPUT"))
          << command << " " << bad;
  }
}

TEST(PixCharges, StatusAnswersAreReusedForUnderThreeSecondsAndForgottenByACancel) {
  StoreApp app;
  EXPECT_EQ(app.call("pay_charge_status", {{"paymentId", kPayment}}).first, 200);
  // These steps fix the exact limit. At 2899 ms the first answer is still reused and the count
  // stays 1; one more millisecond makes 2900, and the service is asked again.
  app.advance(std::chrono::milliseconds(2899));
  EXPECT_EQ(app.call("pay_charge_status", {{"paymentId", kPayment}}).first, 200);
  EXPECT_EQ(app.service.count("GET", kPaymentPath), 1u);
  app.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(app.call("pay_charge_status", {{"paymentId", kPayment}}).first, 200);
  EXPECT_EQ(app.service.count("GET", kPaymentPath), 2u);

  // A refused cancel keeps the cached status; a cancel forgets it.
  app.service.script(
      "POST", kPaymentPath + "/cancel",
      FakeReply::json(409, PayServiceFake::error_body("PAYMENT_NOT_CANCELLABLE", {{"state", "paid"}})));
  // The service's code, status and details all reach the caller, so it can learn that the payment
  // was refused a cancel because it is paid.
  EXPECT_EQ(app.call("pay_cancel_charge", {{"paymentId", kPayment}}).second,
            (Json{{"code", "PAYMENT_NOT_CANCELLABLE"}, {"status", 409}, {"details", {{"state", "paid"}}}}));
  EXPECT_EQ(app.call("pay_charge_status", {{"paymentId", kPayment}}).first, 200);
  EXPECT_EQ(app.service.count("GET", kPaymentPath), 2u);
  auto [status, cancelled] = app.call("pay_cancel_charge", {{"paymentId", kPayment}});
  ASSERT_EQ(status, 200) << cancelled;
  EXPECT_EQ(cancelled["state"], "expired");
  EXPECT_EQ(nlohmann::json::parse(app.service.requests_to("POST", kPaymentPath + "/cancel").back().body),
            nlohmann::json::object());
  EXPECT_EQ(app.call("pay_charge_status", {{"paymentId", kPayment}}).first, 200);
  // No time has passed since the second fetch, so only the successful cancel can explain a third
  // one. Had the cached status been kept, the caller would still see the payment as open.
  EXPECT_EQ(app.service.count("GET", kPaymentPath), 3u);
}

}  // namespace
}  // namespace qlm::commands
