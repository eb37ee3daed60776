/*
 * Takes whole spends, conversions and founder terms, from the command through the confirmation
 * window to the POST on a fake pay service. A spend blocks until its window is answered, so the
 * tests start it on another thread, wait for the window, answer with the window's nonce and then
 * collect the result. Most tests end by counting the POSTs, since an error answer alone does not
 * prove that nothing was spent. A closed prompt leaves a pause in the process-wide prompt slot,
 * which has to be cleared with prompt_pause_over before the next prompt can show.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "pay/confirm_window.hpp"
#include "pay/spend_prompt.hpp"
#include "store_app.hpp"

namespace qlm::commands {
namespace {

using fakes::FakeReply;
using fakes::PayServiceFake;
using fw::Json;
using testing::pay_error;
using testing::StoreApp;

// Both argument sets are valid for the fake's default catalogue, so a refusal in the tests below
// comes from the condition under test and not from the arguments.
const Json kConvert{{"gameId", "gravewind"}, {"offerId", "coins-100"}};
const Json kFounder{{"gameId", "gravewind"}, {"tierId", "silver"}};

TEST(StoreSpends, AConversionConfirmedInItsOwnWindow) {
  StoreApp app;
  // The spend must run in the background: the call returns only after the prompt is settled, and
  // this thread is the one that settles it.
  auto spend = app.start("pay_convert", kConvert);
  auto window = app.window("confirm");
  ASSERT_TRUE(window);
  // Each window has its own listener and token, and that is how a call is tied to the window it
  // came from. The checks on who may answer depend on this.
  EXPECT_NE(window->port, app.hosted->port());
  EXPECT_NE(window->token, app.hosted->token());
  // The main window takes no input while the prompt shows.
  EXPECT_TRUE(app.eventually([&] { return !app.hosted->main_window()->state().enabled; }));

  const Json payload = window->payload();
  EXPECT_EQ(payload["locale"], "en");
  EXPECT_EQ(payload["dwellMs"], 1800);
  EXPECT_EQ(payload["scaleFactor"], 1.0);
  EXPECT_EQ(payload["prompt"],
            (Json{{"gameId", "gravewind"},
                  {"game", "Gravewind"},
                  {"title", "Convert QLM Credits?"},
                  {"question", "Convert 10 QLM Credits into 100 Platinum in Gravewind?"},
                  {"note",
                   "The credits leave your QLM Wallet now and Gravewind delivers the Platinum to your "
                   "account. This cannot be undone: game currency is never turned back into credits."},
                  {"spendCaption", "You spend"},
                  {"spend", {{"value", "10"}, {"label", "QLM Credits"}}},
                  {"receiveCaption", "You receive"},
                  {"receive", {{"value", "100"}, {"label", "Platinum"}}},
                  {"confirm", "Convert 10 credits"},
                  {"cancel", "Cancel"}}));
  // The window may call its one command only; the main window may not call it at all.
  EXPECT_EQ(window->call("pay_wallet", Json::object()).first, 400);
  // The nonce is the right one here, so the refusal shows that knowing it is not enough: the
  // answer must also come from the confirmation window. The prompt stays open afterwards, and the
  // real answer below still counts.
  EXPECT_EQ(app.call("confirm_answer", {{"nonce", window->nonce()}, {"accept", true}}).first, 400);
  EXPECT_EQ(app.service.count("POST", "/v1/me/conversions"), 0u);

  EXPECT_EQ(window->call("confirm_answer", {{"nonce", window->nonce()}, {"accept", true}}),
            (std::pair<int, Json>{200, nullptr}));
  auto [status, conversion] = spend.get();
  ASSERT_EQ(status, 200) << conversion;
  EXPECT_EQ(conversion["conversionId"], PayServiceFake::conversion_id);
  // The request names the quote and carries no amounts. The price the player saw is bound to the
  // spend through the quote id.
  EXPECT_EQ(
      nlohmann::json::parse(app.service.requests_to("POST", "/v1/me/conversions")[0].body),
      (nlohmann::json{{"quote_id", "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"}, {"supporter_public", false}}));
  EXPECT_TRUE(app.window_gone("confirm"));
  EXPECT_TRUE(app.hosted->main_window()->state().enabled);
}

// The player quits while the confirmation window stands: the window goes with the launcher,
// which declines the spend at once, and the prompt's way out finds no launcher left to touch.
TEST(StoreSpends, QuittingWithTheWindowOpenDeclinesTheSpend) {
  StoreApp app;
  // Five minutes is far beyond the 30 seconds waited below, so an answer within that time can only
  // come from the launcher going away and not from the prompt timing out.
  app.broker->answer_timeout = std::chrono::minutes(5);
  const auto prompt = pay::convert_prompt_texts("en", "gravewind", "platinum", 10, 100);
  ASSERT_TRUE(prompt);
  std::promise<std::expected<bool, app::CodedError>> asked;
  auto answer = asked.get_future();
  // The prompt is asked directly on a plain thread because a command call would run through the
  // hosted app, which this test destroys. Waiting for the window before the reset also makes sure
  // that the thread has already read app.hosted.
  std::thread spend([&] { asked.set_value(pay::spend_confirm_broker(app.hosted->app(), *prompt)); });
  EXPECT_TRUE(app.window("confirm"));
  app.hosted.reset();
  const bool declined_at_exit = answer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  EXPECT_TRUE(declined_at_exit) << "the prompt still waits after the launcher went";
  // If the decline never came, this answers no by hand so that the thread can end. Otherwise join
  // would wait for the rest of the five minutes.
  if (!declined_at_exit) (void)app.broker->answer("confirm", "", false, std::chrono::steady_clock::now());
  spend.join();
  // A decline is a value and not an error: the outer result holds, and the bool inside it is
  // false.
  const auto value = answer.get();
  ASSERT_TRUE(value) << value.error().text();
  EXPECT_FALSE(*value);
  EXPECT_FALSE(app.broker->pending());
}

TEST(StoreSpends, EveryDoubtAboutTheWindowIsADecline) {
  StoreApp app;
  struct Case {
    const char* name;
    std::function<void(testing::HostedWindow&)> act;
  };
  // Each case does one thing to an open window and expects the same decline. Moving or maximising
  // counts as well, because a prompt that no longer stands as it was shown cannot vouch for what
  // the player saw.
  const Case cases[] = {
      {"cancel",
       [](auto& w) {
         w.call("confirm_answer", {{"nonce", w.nonce()}, {"accept", false}});
       }},
      {"closed", [](auto& w) { w.act("close"); }},
      {"moved",
       [](auto& w) {
         w.act("move", {{"x", 1}, {"y", 2}});
       }},
      {"maximised", [](auto& w) { w.act("maximize"); }},
      {"wrong nonce",
       [](auto& w) {
         // This nonce has the right length and alphabet but the wrong value. The window is told
         // so, and the spend ends there too: a wrong nonce uses up the prompt and leaves no second
         // try.
         EXPECT_EQ(w.call("confirm_answer", {{"nonce", std::string(64, 'a')}, {"accept", true}}).second,
                   Json("CONFIRM_WRONG_NONCE"));
       }},
      {"short nonce",
       [](auto& w) {
         // Dropping the first character leaves 63 of 64, so a nonce that matches only in part is
         // declined as well.
         w.call("confirm_answer", {{"nonce", w.nonce().substr(1)}, {"accept", true}});
       }},
  };
  for (const auto& c : cases) {
    auto spend = app.start("pay_convert", kConvert);
    auto window = app.window("confirm");
    ASSERT_TRUE(window) << c.name;
    c.act(*window);
    EXPECT_EQ(spend.get().second, pay_error("PAY_NOT_CONFIRMED")) << c.name;
    EXPECT_TRUE(app.window_gone("confirm")) << c.name;
    EXPECT_TRUE(app.hosted->main_window()->state().enabled) << c.name;
    // Without this the next case would be refused with PAY_PROMPT_BUSY and its window would never
    // appear.
    StoreApp::prompt_pause_over();
  }
  EXPECT_EQ(app.service.count("POST", "/v1/me/conversions"), 0u);
}

TEST(StoreSpends, AnEarlyYesOrNoAnswerAtAllIsANo) {
  StoreApp app;
  // Long enough that the answer at once is early however slowly a loaded machine shows the window.
  app.broker->min_dwell = std::chrono::seconds(10);
  auto spend = app.start("pay_convert", kConvert);
  ASSERT_TRUE(app.window("confirm"));
  // The window gets 200 even though its yes came too early. Only the waiting spend learns that the
  // answer was counted as a no.
  EXPECT_EQ(app.answer_confirm(true).first, 200);
  EXPECT_EQ(spend.get().second, pay_error("PAY_NOT_CONFIRMED"));

  StoreApp::prompt_pause_over();
  // Nobody answers this prompt, so the call can run on this thread: it returns by itself once the
  // 300 ms are over.
  app.broker->answer_timeout = std::chrono::milliseconds(300);
  EXPECT_EQ(app.call("pay_convert", kConvert).second, pay_error("PAY_NOT_CONFIRMED"));
  EXPECT_TRUE(app.window_gone("confirm"));
  EXPECT_FALSE(app.broker->pending());

  StoreApp::prompt_pause_over();
  // The longer timeout has to come back first, because the 300 ms set above would run out during
  // the 450 ms sleep. That sleep outlasts the 400 ms dwell, so this yes counts.
  app.broker->answer_timeout = std::chrono::seconds(30);
  app.broker->min_dwell = std::chrono::milliseconds(400);
  auto patient = app.start("pay_convert", kConvert);
  ASSERT_TRUE(app.window("confirm"));
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  EXPECT_EQ(app.answer_confirm(true).first, 200);
  EXPECT_EQ(patient.get().first, 200);
}

TEST(StoreSpends, OneSpendAtATimeAndNoneWithoutAVisibleMainWindow) {
  StoreApp app;
  auto first = app.start("pay_convert", kConvert);
  ASSERT_TRUE(app.window("confirm"));
  // While one spend waits, a second of either kind gets PAY_BUSY. This differs from
  // PAY_PROMPT_BUSY below, where no spend is running but a prompt cannot be shown.
  EXPECT_EQ(app.call("pay_activate_founder", kFounder).second, pay_error("PAY_BUSY"));
  EXPECT_EQ(app.call("pay_convert", kConvert).second, pay_error("PAY_BUSY"));
  EXPECT_EQ(app.answer_confirm(true).first, 200);
  EXPECT_EQ(first.get().first, 200);

  // Right after a prompt closed, and with the main window minimised, nothing can be asked.
  EXPECT_EQ(app.call("pay_convert", kConvert).second, pay_error("PAY_PROMPT_BUSY"));
  // The pause is cleared before the next call, so the refusal that follows is due to the minimised
  // main window alone.
  StoreApp::prompt_pause_over();
  (void)app.hosted->main_window()->minimize();
  EXPECT_EQ(app.call("pay_convert", kConvert).second, pay_error("PAY_PROMPT_BUSY"));
  EXPECT_FALSE(app.hosted->app().window("confirm"));
  // The one POST belongs to the first, confirmed conversion; the four refused calls added none.
  EXPECT_EQ(app.service.count("POST", "/v1/me/conversions"), 1u);
}

TEST(StoreSpends, ArgumentsAndNamesAreCheckedBeforeAnyRequest) {
  StoreApp app;
  // Game ids are matched exactly: a capital letter, a space at either end or an empty id is
  // refused, and nothing is trimmed or lowered to make it fit.
  for (const char* game : {"Gravewind", " gravewind", "gravewind ", ""}) {
    for (const char* command : {"pay_offers", "pay_founder_tiers"})
      EXPECT_EQ(app.call(command, {{"gameId", game}}).second, pay_error("PAY_INVALID_INPUT"))
          << command << game;
    EXPECT_EQ(app.call("pay_convert", {{"gameId", game}, {"offerId", "coins-100"}}).second,
              pay_error("PAY_INVALID_INPUT"));
  }
  // Offer and tier ids follow one rule. In turn these break it by length (33 characters), a
  // leading digit, a leading underscore, a capital letter and a dot.
  for (const std::string& offer : {std::string(33, 'a'), std::string("1coins"), std::string("_a"),
                                   std::string("Coins"), std::string("a.b")}) {
    EXPECT_EQ(app.call("pay_convert", {{"gameId", "gravewind"}, {"offerId", offer}}).second,
              pay_error("PAY_INVALID_INPUT"));
    EXPECT_EQ(app.call("pay_activate_founder", {{"gameId", "gravewind"}, {"tierId", offer}}).second,
              pay_error("PAY_INVALID_INPUT"));
  }
  // Each id breaks one rule of a lower-case version 4 UUID: capital letters, a version digit of 0
  // where 4 belongs, and a variant digit of c where 8, 9, a or b belongs.
  for (const char* bad : {"0A1B2C3D-4E5F-4A6B-9C7D-8E9FA0B1C2D3", "0a1b2c3d-4e5f-0a6b-9c7d-8e9fa0b1c2d3",
                          "0a1b2c3d-4e5f-4a6b-cc7d-8e9fa0b1c2d3"})
    EXPECT_EQ(app.call("pay_conversion", {{"conversionId", bad}}).second, pay_error("PAY_INVALID_INPUT"));
  // No request of any kind went out, so the ids are checked before even the harmless lookups.
  EXPECT_EQ(app.service.requests().size(), 0u);
  EXPECT_EQ(app.call("pay_conversion", {{"conversionId", PayServiceFake::conversion_id}}).second["state"],
            "pending");

  // No name for the quote's currency: nothing is shown and nothing spent.
  auto quote = PayServiceFake::quote();
  // The quote itself is fetched without trouble. The spend stops after it, because the question to
  // the player cannot be worded without a name for the currency.
  quote["currency"] = "gems";
  app.service.script("POST", "/v1/me/conversion-quotes", FakeReply::json(201, quote.dump()));
  EXPECT_EQ(app.call("pay_convert", kConvert).second, pay_error("PAY_UNSUPPORTED"));
  EXPECT_FALSE(app.hosted->app().window("confirm"));
  app.account->sign_out();
  EXPECT_EQ(app.call("pay_convert", kConvert).second, pay_error("PAY_NO_SESSION"));
}

TEST(StoreSpends, UncertainSpendsAreRepeatedUnderOneKey) {
  StoreApp app;
  // Runs one confirmed conversion against the given replies to its POSTs, used in order; after the
  // last one the fake answers normally. The recorded requests are cleared first, so the counts
  // below cover a single spend.
  auto spend_with = [&app](std::vector<FakeReply> replies) {
    app.service.clear_requests();
    for (auto& r : replies) app.service.script("POST", "/v1/me/conversions", r);
    auto spend = app.start("pay_convert", kConvert);
    app.answer_confirm(true);
    auto answer = spend.get();
    StoreApp::prompt_pause_over();
    return answer;
  };
  auto failure = [](const char* code, int status = 500) {
    return FakeReply::json(status, PayServiceFake::error_body(code));
  };

  // A 500 leaves it open whether the credits were spent. The second POST has the same key and
  // body, so the service can recognise the repeat instead of converting twice.
  EXPECT_EQ(spend_with({failure("INTERNAL")}).first, 200);
  auto posts = app.service.requests_to("POST", "/v1/me/conversions");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].header("Idempotency-Key"), posts[1].header("Idempotency-Key"));
  EXPECT_EQ(posts[0].body, posts[1].body);

  // A clear refusal settles the matter, so there is one POST and the service's code and status are
  // passed on.
  EXPECT_EQ(spend_with({failure("INSUFFICIENT_CREDITS", 409)}).second,
            pay_error("INSUFFICIENT_CREDITS", 409));
  EXPECT_EQ(app.service.count("POST", "/v1/me/conversions"), 1u);
  // The connection broke on the first try, which may already have spent the credits. The refusal
  // of the second try says nothing about the first, so the outcome is reported as unknown and not
  // as QUOTE_INVALID.
  EXPECT_EQ(spend_with({FakeReply::broken(), failure("QUOTE_INVALID", 409)}).second,
            pay_error("PAY_OUTCOME_UNKNOWN"));
  // Three uncertain answers in a row end the attempts: exactly three POSTs go out, and the player
  // is told that the outcome is unknown.
  EXPECT_EQ(spend_with({failure("IDEMPOTENCY_IN_PROGRESS", 409), failure("PAY_UNAVAILABLE", 503),
                        failure("INTERNAL")})
                .second,
            pay_error("PAY_OUTCOME_UNKNOWN"));
  EXPECT_EQ(app.service.count("POST", "/v1/me/conversions"), 3u);

  // What the service made must be what the player confirmed (the offer id aside).
  auto other = PayServiceFake::conversion();
  // The player confirmed 100 and the service reports 99, so the answer is not shown as a success.
  other["quantity"] = 99;
  EXPECT_EQ(spend_with({FakeReply::json(200, other.dump())}).second, pay_error("PAY_BAD_RESPONSE"));
  auto renamed = PayServiceFake::conversion();
  renamed["offer_id"] = "coins-other";
  EXPECT_EQ(spend_with({FakeReply::json(200, renamed.dump())}).first, 200);
}

TEST(StoreSpends, AnotherAccountWhileTheWindowShowsSpendsNothing) {
  StoreApp app;
  auto spend = app.start("pay_convert", kConvert);
  ASSERT_TRUE(app.window("confirm"));
  // The account changes after the window opened and before the yes. The yes is given in time, so
  // it is a check made after the confirmation that stops the spend before its POST.
  app.account->sign_in("acct-2");
  app.answer_confirm(true);
  EXPECT_EQ(spend.get().second, pay_error("PAY_ACCOUNT_CHANGED"));
  EXPECT_EQ(app.service.count("POST", "/v1/me/conversions"), 0u);
}

TEST(StoreSpends, FounderTermsNewOrRenewedAndTheirRefusals) {
  StoreApp app;
  // Scripts the list for one lookup only, so each activation that gets as far as this lookup needs
  // its own call beforehand.
  auto memberships = [&app](std::vector<nlohmann::json> items) {
    app.service.script("GET", "/v1/me/founder-memberships",
                       FakeReply::json(200, nlohmann::json{{"items", items}}.dump()));
  };
  auto membership = [](const char* state, const char* tier, const char* game = "gravewind") {
    auto m = PayServiceFake::membership();
    m["state"] = state;
    m["tier_id"] = tier;
    m["game_id"] = game;
    return m;
  };
  // Confirms the activation if a window appears and also returns the question it showed. A refused
  // activation never opens one, and its question stays null.
  auto activate = [&app](const Json& args) {
    auto spend = app.start("pay_activate_founder", args);
    std::optional<testing::HostedWindow> window;
    // Watches the spend and the window in turn. Waiting for the window alone would cost each
    // refused activation the full 30 seconds.
    while (!window && spend.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
      window = app.window("confirm", std::chrono::milliseconds(1));
    fw::Json question;
    if (window) {
      question = window->payload()["prompt"]["question"];
      window->call("confirm_answer", {{"nonce", window->nonce()}, {"accept", true}});
    }
    auto answer = spend.get();
    if (window) StoreApp::prompt_pause_over();
    return std::make_tuple(answer.first, answer.second, question);
  };

  // Ended terms and other games' terms leave room for a new one.
  memberships({membership("ended", "silver"), membership("active", "silver", "othergame")});
  auto [s1, m1, q1] = activate(kFounder);
  ASSERT_EQ(s1, 200) << m1;
  EXPECT_EQ(q1, "Spend 100 QLM Credits to become a Silver Founder of Gravewind for 30 days?");
  auto sent =
      nlohmann::json::parse(app.service.requests_to("POST", "/v1/me/founder-memberships").back().body);
  // The price from the question goes along as the expected price, so the service can tell what the
  // player agreed to. A new term has no "renews" field.
  EXPECT_EQ(sent, (nlohmann::json{{"game_id", "gravewind"},
                                  {"tier_id", "silver"},
                                  {"expected_price_credits", 100},
                                  {"supporter_public", false}}));

  memberships({membership("active", "silver")});
  auto [s2, m2, q2] = activate(kFounder);
  ASSERT_EQ(s2, 200) << m2;
  EXPECT_EQ(q2, "Spend 100 QLM Credits to renew your Silver Founder term of Gravewind for 30 more days?");
  sent = nlohmann::json::parse(app.service.requests_to("POST", "/v1/me/founder-memberships").back().body);
  // A renewal names the membership it extends; the same tier, active in the same game, is what
  // turns the purchase into one.
  EXPECT_EQ(sent["renews"], PayServiceFake::membership_id);

  // These leave no room for a purchase: another tier is active, a term is already scheduled, with
  // or without an active one, or the state is unknown. An unknown state counts as taken, so the
  // doubt costs the player nothing.
  for (auto current : std::vector<std::vector<nlohmann::json>>{
           {membership("active", "gold")},
           {membership("scheduled", "silver")},
           {membership("active", "silver"), membership("scheduled", "silver")},
           {membership("mystery", "silver")}}) {
    memberships(current);
    EXPECT_EQ(std::get<1>(activate(kFounder)), pay_error("FOUNDER_ACTIVE", 409));
  }
  EXPECT_EQ(std::get<1>(activate({{"gameId", "gravewind"}, {"tierId", "platinum"}})),
            pay_error("PAY_INVALID_INPUT"));

  auto closed = PayServiceFake::tiers();
  closed["activation_open"] = false;
  // Cleared so that the two zero counts below speak of this attempt alone: closed activation is
  // noticed before the memberships are even read.
  app.service.clear_requests();
  app.service.script("GET", "/v1/games/gravewind/founder-tiers", FakeReply::json(200, closed.dump()));
  EXPECT_EQ(std::get<1>(activate(kFounder)), pay_error("FOUNDER_CLOSED", 409));
  EXPECT_EQ(app.service.count("GET", "/v1/me/founder-memberships"), 0u);
  EXPECT_EQ(app.service.count("POST", "/v1/me/founder-memberships"), 0u);
}

}  // namespace
}  // namespace qlm::commands
