/*
 * Drives card payments from both ends: the launcher's calls start, read and cancel a payment,
 * while the card window's calls submit a token or report page events. Each test builds its own
 * StoreApp, whose fake pay service records requests and gives scripted replies ahead of its usual
 * ones. The nonce in the window's payload ties a page call to its payment. Several tests turn on
 * whether a token has gone out: before that, the end of the window cancels the payment at the
 * service; after it, a cancel is expected for a rate-limit refusal but not for an outcome or an
 * unreadable reply.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/log_writer.hpp"
#include "pay/card_profiles.hpp"
#include "store_app.hpp"

namespace qlm::commands {
namespace {

using fakes::FakeReply;
using fakes::PayServiceFake;
using fw::Json;
using testing::HostedWindow;
using testing::pay_error;
using testing::StoreApp;

// The cancel and card paths are built from this one id, so every payment the tests follow must be
// the fake's fixed payment. A reply scripted for another id would not meet these paths.
const std::string kPayment = PayServiceFake::payment_id;
const std::string kCancel = "/v1/me/payments/" + kPayment + "/cancel";
const std::string kCard = "/v1/me/payments/" + kPayment + "/card";
const Json kStart{{"packageId", "d10"}, {"funding", "credit"}};

// The defaults make a submission that is accepted for kStart: a credit brand, and 2 installments,
// which is also the most the window's payload allows for d10. The token starts with upper-case
// letters on purpose, so that the request sent on can show how its case is treated.
Json submit_args(const std::string& nonce, const std::string& brand = "visa",
                 std::uint32_t installments = 2) {
  return {{"submit",
           {{"nonce", nonce},
            {"token", std::string(16, 'A') + std::string(16, 'b')},
            {"paymentMethodId", brand},
            {"issuerId", "24"},
            {"installments", installments}}}};
}

// A card payment started and its window found.
HostedWindow start_card(StoreApp& app, const Json& args = kStart) {
  // The checks here do not stop the calling test. If no window opened, the caller goes on with an
  // empty HostedWindow and its own checks fail as well.
  auto [status, payment] = app.call("pay_card_start", args);
  EXPECT_EQ(status, 200) << payment;
  auto window = app.window("card");
  EXPECT_TRUE(window);
  return window.value_or(HostedWindow{});
}

TEST(CardPayments, AStartReservesThePaymentAndOpensItsOwnWindow) {
  StoreApp app;
  auto [status, payment] = app.call("pay_card_start", kStart);
  ASSERT_EQ(status, 200) << payment;
  EXPECT_EQ(payment["method"], "card");
  EXPECT_EQ(payment["amountCents"], 1100);
  EXPECT_EQ(payment["cardFunding"], "credit");
  // The service is told the package and the funding but no amount. The 1100 cents in the answer
  // are therefore the service's price, which the launcher shows and does not send.
  const auto sent = nlohmann::json::parse(app.service.requests_to("POST", "/v1/me/payments")[0].body);
  EXPECT_EQ(
      sent,
      (nlohmann::json{
          {"card_funding", "credit"}, {"card_mode", "mp_test"}, {"method", "card"}, {"package_id", "d10"}}));

  auto window = app.window("card");
  ASSERT_TRUE(window);
  // The card window has a token of its own, so a call made with it is judged by the card window's
  // permissions and not by the launcher's.
  EXPECT_NE(window->token, app.hosted->token());
  const Json payload = window->payload();
  EXPECT_EQ(payload["nonce"].get<std::string>().size(), 64u);
  EXPECT_EQ(payload["mpLocale"], "en-US");
  EXPECT_EQ(payload["amountCents"], 1100);
  EXPECT_EQ(payload["maxInstallments"], 2);
  EXPECT_EQ(payload["payerEmail"], "ada@example.test");
  EXPECT_EQ(payload["brands"], Json::array({"master", "visa", "elo", "amex"}));
  EXPECT_EQ(payload["cardTypes"], Json::array({"credit_card"}));
  EXPECT_EQ(payload["text"]["summary"], "10 QLM Credits: R$ 10.00 + fee R$ 1.00 = R$ 11.00");
  // The number of texts is fixed here, so adding or dropping one for the page means changing this
  // count too.
  EXPECT_EQ(payload["text"].size(), 18u);
  // The init script holds the payload only on the card page's origins, this listener's among them.
  EXPECT_NE(window->get("/__qlm/init.js").find("'http://127.0.0.1:" + std::to_string(window->port) + "'"),
            std::string::npos);

  // The page is the scheme's, with its policy naming this host as its command channel.
  httplib::Client c("127.0.0.1", window->port);
  auto page = c.Get("/card.html", {{"X-QLM-Token", window->token}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->get_header_value("Content-Security-Policy")
                .find("connect-src http://127.0.0.1:" + std::to_string(window->port)),
            std::string::npos);
  EXPECT_NE(page->body.find("/__qlm/init.js"), std::string::npos);

  // The window may call its two commands and nothing else.
  EXPECT_EQ(window->call("pay_wallet", Json::object()).second, Json("Command pay_wallet not allowed by ACL"));
  EXPECT_EQ(window->call("confirm_answer", {{"nonce", "x"}, {"accept", true}}).first, 400);
  EXPECT_EQ(
      app.call("card_page_event", {{"report", {{"nonce", payload["nonce"]}, {"event", "opened"}}}}).second,
      Json("Command card_page_event not allowed by ACL"));
  // An accepted event has no result: the reply is 200 with a JSON null. The same report sent with
  // the launcher's token was refused just above, so the permission depends on the calling window
  // and not on the arguments.
  EXPECT_EQ(window->call("card_page_event", {{"report", {{"nonce", payload["nonce"]}, {"event", "opened"}}}}),
            (std::pair<int, Json>{200, nullptr}));

  // One card payment at a time.
  EXPECT_EQ(app.call("pay_card_start", kStart).second, pay_error("PAY_CARD_BUSY"));
  // The refused second start must leave the first payment's window as it was.
  EXPECT_TRUE(app.window("card"));
}

TEST(CardPayments, StartArgumentsAndRefusalsBeforeAnyWindow) {
  StoreApp app;
  // Each pair breaks one rule. Funding is matched by exact case and pix is no card funding; d20
  // and D5 are not accepted as package ids; d5 is well formed but still refused for a credit card.
  // The zero count after the loop shows that none of them reserved a payment.
  for (const Json& args :
       {Json{{"packageId", "d10"}, {"funding", "Credit"}}, Json{{"packageId", "d10"}, {"funding", "pix"}},
        Json{{"packageId", "d20"}, {"funding", "credit"}}, Json{{"packageId", "D5"}, {"funding", "credit"}},
        Json{{"packageId", "d5"}, {"funding", "credit"}}}) {
    EXPECT_EQ(app.call("pay_card_start", args).second, pay_error("PAY_INVALID_INPUT")) << args;
  }
  EXPECT_EQ(app.service.count("POST", "/v1/me/payments"), 0u);
  // The session exists but its e-mail is unverified, which has its own error, distinct from having
  // no session at all. Both are found before a payment is reserved, as the second zero count
  // shows.
  app.account->sign_in("acct-1", "ada@example.test", /*verified=*/false);
  EXPECT_EQ(app.call("pay_card_start", kStart).second, pay_error("PAY_CARD_EMAIL_UNVERIFIED"));
  app.account->sign_out();
  EXPECT_EQ(app.call("pay_card_start", kStart).second, pay_error("PAY_NO_SESSION"));
  EXPECT_EQ(app.service.count("POST", "/v1/me/payments"), 0u);

  // A payment that is not the one asked for stays reserved at the service; nothing opens.
  app.account->sign_in("acct-1", "ada@example.test");
  // The reply is a valid payment for the right package, but for debit where credit was asked. The
  // launcher compares the reply with its request and refuses the mismatch even though the service
  // answered 201.
  auto other = PayServiceFake::card_payment_for("d10", "debit", "mp_test");
  app.service.script("POST", "/v1/me/payments", FakeReply::json(201, other.dump()));
  EXPECT_EQ(app.call("pay_card_start", kStart).second, pay_error("PAY_BAD_RESPONSE"));
  EXPECT_FALSE(app.hosted->app().window("card"));
  EXPECT_EQ(app.service.count("POST", kCancel), 0u);

  // Without a visible main window the reserved payment is cancelled at once.
  (void)app.hosted->main_window()->minimize();
  EXPECT_EQ(app.call("pay_card_start", kStart).second, pay_error("PAY_CARD_WINDOW_FAILED"));
  // This is the first cancel in the test, so it belongs to the start that found the main window
  // minimized. By then the service had already reserved the payment, and it would stay open
  // without this request.
  EXPECT_EQ(app.service.count("POST", kCancel), 1u);
  EXPECT_TRUE(app.sessions->reserve());  // the slot was released
}

TEST(CardPayments, ATokenIsSentOnceAndTheWindowClosesAfterTheOutcome) {
  StoreApp app;
  auto window = start_card(app);
  const std::string nonce = window.nonce();
  auto [status, result] = window.call("card_token_submit", submit_args(nonce));
  ASSERT_EQ(status, 200) << result;
  EXPECT_EQ(result, (Json{{"outcome", "paid"}}));
  auto sent = app.service.requests_to("POST", kCard);
  ASSERT_EQ(sent.size(), 1u);
  // The token goes out in lower case: sixteen A's and sixteen b's arrive as sixteen a's and
  // sixteen b's. The page gave no e-mail, so payer_email is filled in from the signed-in account.
  EXPECT_EQ(nlohmann::json::parse(sent[0].body),
            (nlohmann::json{{"token", std::string(16, 'a') + std::string(16, 'b')},
                            {"payment_method_id", "visa"},
                            {"issuer_id", "24"},
                            {"installments", 2},
                            {"payer_email", "ada@example.test"}}));
  EXPECT_TRUE(sent[0].header("Idempotency-Key"));
  // Nothing more for this payment: no second token, no events.
  EXPECT_EQ(window.call("card_token_submit", submit_args(nonce)).second, pay_error("PAY_CARD_NOT_ALLOWED"));
  EXPECT_EQ(window.call("card_page_event", {{"report", {{"nonce", nonce}, {"event", "opened"}}}}).second,
            pay_error("PAY_CARD_NOT_ALLOWED"));
  EXPECT_TRUE(app.window_gone("card"));
  EXPECT_EQ(app.service.count("POST", kCancel), 0u);  // a token was sent: the outcome is the service's
}

TEST(CardPayments, RefusedSubmissionsAndWhatTheyRelease) {
  StoreApp app;
  // The arguments come from a function because each window's nonce is known only after it has
  // opened. A reply is set only where the submission should reach the service, and cancels is the
  // exact number of cancel requests expected for that case alone.
  struct Case {
    const char* name;
    std::function<Json(const std::string&)> args;
    std::optional<FakeReply> reply;
    Json answer;
    std::size_t cancels;
    bool closes_at_once;
  };
  // Bad input is stopped before a token is sent, so its payment is cancelled. A 429 is a clear
  // refusal, so that payment is cancelled too. A 200 with an unreadable body leaves open whether
  // the card was charged, so the expected count there is 0.
  const Case cases[] = {
      {"wrong nonce",
       [](const std::string& n) { return submit_args(n.substr(0, 63) + (n.back() == 'a' ? "b" : "a")); },
       std::nullopt, pay_error("PAY_CARD_NOT_ALLOWED"), 1, true},
      {"upper-case nonce",
       [](const std::string& n) {
         std::string u = n;
         for (auto& c : u) c = static_cast<char>(std::toupper(c));
         // A nonce made of digits alone has no upper-case form and would be accepted unchanged. In
         // that case the first character is dropped, so the submission is wrong either way.
         return submit_args(u == n ? n.substr(1) : u);
       },
       std::nullopt, pay_error("PAY_CARD_NOT_ALLOWED"), 1, true},
      {"debit brand on credit", [](const std::string& n) { return submit_args(n, "debelo", 1); },
       std::nullopt, pay_error("PAY_CARD_INVALID"), 1, false},
      {"rate limited", [](const std::string& n) { return submit_args(n); },
       FakeReply::json(429, PayServiceFake::error_body("RATE_LIMITED")), pay_error("RATE_LIMITED", 429), 1,
       false},
      {"bad reply", [](const std::string& n) { return submit_args(n); }, FakeReply::json(200, R"({"x":1})"),
       pay_error("PAY_BAD_RESPONSE"), 0, false},
  };
  for (const auto& c : cases) {
    // All cases share one fake and one payment id, so the recorded requests are cleared to let
    // each case count its cancels from zero.
    app.service.clear_requests();
    auto window = start_card(app);
    if (c.reply) app.service.script("POST", kCard, *c.reply);
    EXPECT_EQ(window.call("card_token_submit", c.args(window.nonce())).second, c.answer) << c.name;
    EXPECT_TRUE(app.window_gone("card")) << c.name;
    // Releases run on threads of their own.
    EXPECT_TRUE(app.eventually([&] { return app.service.count("POST", kCancel) == c.cancels; })) << c.name;
    // A count can be right and then grow. Where 0 cancels are expected the wait above succeeds at
    // once, so this pause gives a late or repeated cancel time to show up before the exact count
    // is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(app.service.count("POST", kCancel), c.cancels) << c.name;
  }
}

TEST(CardPayments, ChallengesAndPendingPaymentsKeepTheWindow) {
  StoreApp app;
  auto window = start_card(app);
  auto challenged = PayServiceFake::card_payment_for("d10", "credit", "mp_test");
  challenged["card"]["challenge_url"] = "https://www.mercadopago.com.br:443/3ds?id=9";
  app.service.script("POST", kCard, FakeReply::json(201, challenged.dump()));
  // The challenge address is passed on in normal form: the service sent the default port, :443,
  // and the answer leaves it out.
  EXPECT_EQ(window.call("card_token_submit", submit_args(window.nonce())).second,
            (Json{{"outcome", "challenge"}, {"challengeUrl", "https://www.mercadopago.com.br/3ds?id=9"}}));
  // A window that closes does so a little after the answer. The pause gives it time to go, so
  // finding it still there means that a challenge does not close it.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(app.hosted->app().window("card"));

  // A status that is still open leaves it; a settled one closes it.
  auto processing = challenged;
  processing["state"] = "processing";
  app.service.script("GET", "/v1/me/payments/" + kPayment, FakeReply::json(200, processing.dump()));
  EXPECT_EQ(app.call("pay_charge_status", {{"paymentId", kPayment}}).second["state"], "processing");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(app.hosted->app().window("card"));
  // Status answers are reused for under three seconds, on the clock the test moves. Without this
  // step the next call would repeat the cached processing answer and never fetch the paid one.
  app.advance(std::chrono::seconds(3));
  auto paid = challenged;
  paid["state"] = "paid";
  app.service.script("GET", "/v1/me/payments/" + kPayment, FakeReply::json(200, paid.dump()));
  EXPECT_EQ(app.call("pay_charge_status", {{"paymentId", kPayment}}).second["state"], "paid");
  EXPECT_TRUE(app.window_gone("card"));
  EXPECT_EQ(app.service.count("POST", kCancel), 0u);
}

// The cancel counts run on from one part to the next, 1, 2, 3 and 4, because the requests are
// never cleared. Each part must therefore add exactly one, and a part put in between shifts the
// numbers after it.
TEST(CardPayments, EveryEndOfAnUnsentPaymentReleasesItOnce) {
  StoreApp app;
  // The player closes the window: the payment is released and the profile folder removed.
  auto window = start_card(app);
  const auto root = app.folders.path() / "local" / "com.quillmor.launcher" / "card-webview";
  EXPECT_EQ(window.act("close"), 204);
  EXPECT_TRUE(app.window_gone("card"));
  EXPECT_TRUE(app.eventually([&] { return app.service.count("POST", kCancel) == 1; }));

  // The page asks to close while no token was sent; a stale nonce closes nothing.
  window = start_card(app);
  // The made-up nonce has the right length, 64 characters, so it is refused for its value and not
  // its form. The cancel count reaching only 2 after the real close shows that it released
  // nothing.
  EXPECT_EQ(
      window.call("card_page_event", {{"report", {{"nonce", std::string(64, '0')}, {"event", "close"}}}})
          .second,
      pay_error("PAY_CARD_NOT_ALLOWED"));
  EXPECT_EQ(
      window.call("card_page_event", {{"report", {{"nonce", window.nonce()}, {"event", "close"}}}}).first,
      200);
  EXPECT_TRUE(app.window_gone("card"));
  EXPECT_TRUE(app.eventually([&] { return app.service.count("POST", kCancel) == 2; }));

  // The session's time runs out.
  pay::card_timings().lifetime = std::chrono::milliseconds(300);
  window = start_card(app);
  EXPECT_TRUE(app.window_gone("card", std::chrono::seconds(5)));
  EXPECT_TRUE(app.eventually([&] { return app.service.count("POST", kCancel) == 3; }));
  // The longer lifetime must be back before the next window opens. With 300 ms left in force, that
  // window could run out by itself and the cancel could not be put down to the sign-out.
  pay::card_timings().lifetime = std::chrono::seconds(60);

  // Sign-out: the window closes and the payment is cancelled before the sign-out goes on.
  window = start_card(app);
  pay::close_card_window_on_logout(app.hosted->app());
  // The count is read without waiting, since the sign-out call has to finish the cancel before it
  // returns. The second reading, after the window has gone and a pause, shows that the closing
  // window does not cancel again.
  EXPECT_EQ(app.service.count("POST", kCancel), 4u);
  EXPECT_TRUE(app.window_gone("card"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(app.service.count("POST", kCancel), 4u);
  // Each window's folder goes with it.
  EXPECT_TRUE(
      app.eventually([&] { return !std::filesystem::exists(root) || std::filesystem::is_empty(root); }));
}

// A card payment cancelled from the wallet, and read after, is still the charge it was: its
// price, its fee, its method and its card type; only its state has changed.
TEST(CardPayments, ACancelledCardPaymentKeepsWhatItWas) {
  StoreApp app;
  start_card(app);
  // The order matters: the cancel comes first, and the status call then reads the cancelled
  // payment. Both answers give the state as expired and the amount with the fee inside it: 1000 +
  // 100 = 1100 cents.
  for (const char* command : {"pay_cancel_charge", "pay_charge_status"}) {
    SCOPED_TRACE(command);
    auto [status, payment] = app.call(command, {{"paymentId", kPayment}});
    ASSERT_EQ(status, 200) << payment;
    EXPECT_EQ(payment["state"], "expired");
    EXPECT_EQ(payment["method"], "card");
    EXPECT_EQ(payment["amountCents"], 1100);
    EXPECT_EQ(payment["feeCents"], 100);
    EXPECT_EQ(payment["cardFunding"], "credit");
  }
}

TEST(CardPayments, PageEventsAreCheckedAndStartFailuresLogged) {
  StoreApp app;
  auto window = start_card(app);
  for (const char* event : {"opened", "sdk_failed", "brick_failed", "start_timeout"})
    EXPECT_EQ(
        window.call("card_page_event", {{"report", {{"nonce", window.nonce()}, {"event", event}}}}).first,
        200)
        << event;
  // These are an unknown event, a missing event, an extra field and a bare string. All fail while
  // the arguments are read, so they get status 400 with a text and not one of the PAY_ codes.
  for (const Json& report :
       {Json{{"nonce", window.nonce()}, {"event", "reload"}}, Json{{"nonce", window.nonce()}},
        Json{{"nonce", window.nonce()}, {"event", "opened"}, {"extra", 1}}, Json("opened")}) {
    auto [status, text] = window.call("card_page_event", {{"report", report}});
    EXPECT_EQ(status, 400) << report;
    EXPECT_TRUE(text.is_string()) << report;  // the framework's argument error
  }
  // A report may also be an array, with its values in the order nonce, event.
  EXPECT_EQ(window.call("card_page_event", {{"report", Json::array({window.nonce(), "opened"})}}).first, 200);

  // Start failures are logged, at most 20 lines a process, and still answered.
  for (int i = 0; i < 18; ++i)
    EXPECT_EQ(
        window.call("card_page_event", {{"report", {{"nonce", window.nonce()}, {"event", "start_timeout"}}}})
            .first,
        200);
  auto folder = app::log_folder();
  ASSERT_TRUE(folder);
  std::ifstream log(*folder / app::kLauncherLog);
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);)
    if (line.find("card window CARD_") != std::string::npos) lines.push_back(line);
  // The first loop logs three failures, as opened is not one, and the second reports 18 more. That
  // makes 21 against a limit of 20, so the last report is answered but leaves no line.
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_NE(lines[0].find("card window CARD_SDK_FAILED"), std::string::npos);
  EXPECT_NE(lines[1].find("card window CARD_BRICK_FAILED"), std::string::npos);
  EXPECT_NE(lines[19].find("card window CARD_START_TIMEOUT"), std::string::npos);
}

}  // namespace
}  // namespace qlm::commands
