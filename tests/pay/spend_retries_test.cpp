/*
 * Drives the spend functions with retries against a scripted fake of the pay service and checks
 * the result, the requests sent and the pauses between them. A test queues replies with script(),
 * makes the call with the fixture's state, then reads the recorded requests back; once the queue
 * is empty, the fake answers these spends with success. The fixture replaces the state's sleep
 * hook with one that records the pause, so tests run without waiting unless they install a real
 * sleep.
 */
#include "pay/spend_retries.hpp"

#include <gtest/gtest.h>

#include "fakes/pay_service.hpp"
#include "pay_fixture.hpp"

namespace qlm::pay {
namespace {

using fakes::FakeReply;
using fakes::PayServiceFake;
using namespace std::chrono_literals;

const std::string kQuote = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";

// A try's outcome as the service gives it: success, a service code, or a launcher-side
// uncertainty (a 2xx with an unreadable body is PAY_BAD_RESPONSE; a 503 is PAY_UNAVAILABLE).
FakeReply reply_for(const std::string& outcome) {
  if (outcome == "ok") return FakeReply::json(202, PayServiceFake::conversion().dump());
  if (outcome == "PAY_BAD_RESPONSE") return FakeReply::json(202, "{");
  if (outcome == "PAY_UNAVAILABLE") return FakeReply::json(503, "");
  // Any other name travels as a 409, INTERNAL included. INTERNAL is retried and
  // INSUFFICIENT_CREDITS is not, so the retry choice has to rest on the code in the body, not on
  // the status.
  return FakeReply::json(409, PayServiceFake::error_body(outcome));
}

class SpendRetriesTest : public ::testing::Test {
 protected:
  SpendRetriesTest() {
    fx.state->spend_sleep = [this](std::chrono::milliseconds d) {
      pauses.push_back(d);
      // Runs after the pause is recorded and before the next try, which lets a test change the
      // account between two tries. Calling an empty std::function throws, hence the check.
      if (on_pause) on_pause();
    };
  }
  test::PayFixture fx;
  std::vector<std::chrono::milliseconds> pauses;
  std::function<void()> on_pause;
};

TEST_F(SpendRetriesTest, OutcomeTable) {
  struct Case {
    std::vector<std::string> tries;
    std::string result;  // "ok" or the code
  };
  // A refusal is final only when no earlier try was uncertain. INSUFFICIENT_CREDITS on the first
  // try comes back as it is, but PRICE_CHANGED after PAY_UNAVAILABLE becomes PAY_OUTCOME_UNKNOWN,
  // because the first try may have gone through.
  const std::vector<Case> cases = {
      {{"ok"}, "ok"},
      {{"INSUFFICIENT_CREDITS"}, "INSUFFICIENT_CREDITS"},
      {{"INTERNAL", "ok"}, "ok"},
      {{"PAY_UNAVAILABLE", "PRICE_CHANGED"}, "PAY_OUTCOME_UNKNOWN"},
      {{"IDEMPOTENCY_IN_PROGRESS", "IDEMPOTENCY_IN_PROGRESS", "ok"}, "ok"},
      {{"INTERNAL", "PAY_UNAVAILABLE", "PAY_BAD_RESPONSE"}, "PAY_OUTCOME_UNKNOWN"},
      {{"PAY_BAD_RESPONSE", "IDEMPOTENCY_KEY_REUSED"}, "PAY_OUTCOME_UNKNOWN"},
  };
  for (const auto& c : cases) {
    // The cases share one fake and one fixture, so requests and pauses from the case before must
    // go or the counts below would add up.
    fx.service.clear_requests();
    pauses.clear();
    for (const auto& outcome : c.tries) fx.service.script("POST", "/v1/me/conversions", reply_for(outcome));
    auto result = convert_with_retry(*fx.state, "acct-1", kQuote);
    const std::string label = c.tries.front() + " -> " + c.result;
    if (c.result == "ok") {
      ASSERT_TRUE(result) << label << ": " << result.error().code;
    } else {
      ASSERT_FALSE(result) << label;
      EXPECT_EQ(result.error().code, c.result) << label;
    }
    const auto sent = fx.service.requests_to("POST", "/v1/me/conversions");
    // An ASSERT, because a reply left in the queue would be served to the next case and make it
    // fail for the wrong reason.
    ASSERT_EQ(sent.size(), c.tries.size()) << label;
    // The repeats must carry the first try's key, or the service could take them for new spends.
    for (const auto& r : sent)
      EXPECT_EQ(r.header("idempotency-key"), sent[0].header("idempotency-key")) << label;
    // n tries have n - 1 pauses between them: one try gives none, two give {1s}, three give {1s,
    // 3s}.
    const std::vector<std::chrono::milliseconds> all_pauses{1s, 3s};
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(
                          all_pauses.begin(), all_pauses.begin() + static_cast<long>(c.tries.size() - 1)))
        << label;
  }
  // The first certain error keeps the service's status and details.
  fx.service.script(
      "POST", "/v1/me/conversions",
      FakeReply::json(409, PayServiceFake::error_body("INSUFFICIENT_CREDITS", {{"balance_credits", 3}})));
  // The detail sent as balance_credits comes out as balanceCredits.
  EXPECT_EQ(serialize_pay_error(convert_with_retry(*fx.state, "acct-1", kQuote).error()).dump(),
            R"({"code":"INSUFFICIENT_CREDITS","status":409,"details":{"balanceCredits":3}})");
}

TEST_F(SpendRetriesTest, PausesAreOneThenThreeSecondsAndKeysAreFreshPerSpend) {
  // Three uncertain replies use up the tries of one spend. The next call finds the queue empty and
  // succeeds at once, so sent[0] to sent[2] belong to the first spend and sent[3] to the second.
  for (int i = 0; i < 3; ++i) fx.service.script("POST", "/v1/me/conversions", reply_for("INTERNAL"));
  EXPECT_EQ(convert_with_retry(*fx.state, "acct-1", kQuote).error(),
            pay_error_message("PAY_OUTCOME_UNKNOWN"));
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1s, 3s}));
  ASSERT_TRUE(convert_with_retry(*fx.state, "acct-1", kQuote));
  const auto sent = fx.service.requests_to("POST", "/v1/me/conversions");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_NE(sent[3].header("idempotency-key"), sent[0].header("idempotency-key"));
}

TEST_F(SpendRetriesTest, AccountChangesStopTheRetries) {
  // The account is already a different one before the first try. Nothing has been sent, so the
  // error can name the account change.
  fx.account->sign_in("acct-2");
  EXPECT_EQ(convert_with_retry(*fx.state, "acct-1", kQuote).error(),
            pay_error_message("PAY_ACCOUNT_CHANGED"));
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(fx.service.count("POST", "/v1/me/conversions"), 0u);

  fx.account->sign_in("acct-1");
  // Here the switch happens during the first pause, after one request went out. The retries stop
  // at that one request, and the outcome is unknown because the request may have taken effect.
  on_pause = [this] { fx.account->sign_in("acct-2"); };
  fx.service.script("POST", "/v1/me/conversions", reply_for("INTERNAL"));
  EXPECT_EQ(convert_with_retry(*fx.state, "acct-1", kQuote).error(),
            pay_error_message("PAY_OUTCOME_UNKNOWN"));
  EXPECT_EQ(fx.service.count("POST", "/v1/me/conversions"), 1u);

  fx.account->sign_in("acct-1");
  on_pause = [this] { fx.account->sign_out(); };
  fx.service.script("POST", "/v1/me/founder-memberships",
                    FakeReply::json(409, PayServiceFake::error_body("IDEMPOTENCY_IN_PROGRESS")));
  EXPECT_EQ(
      activate_founder_with_retry(*fx.state, "acct-1", {"gravewind", "silver", 100, std::nullopt}).error(),
      pay_error_message("PAY_OUTCOME_UNKNOWN"));
  EXPECT_EQ(fx.service.count("POST", "/v1/me/founder-memberships"), 1u);
}

TEST_F(SpendRetriesTest, FounderActivationRetriesWithItsKey) {
  // The second try meets an empty queue and gets the fake's default success.
  fx.service.script("POST", "/v1/me/founder-memberships", FakeReply::json(500, ""));
  auto result = activate_founder_with_retry(*fx.state, "acct-1", {"gravewind", "silver", 100, std::nullopt});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->membership_id, PayServiceFake::membership_id);
  const auto sent = fx.service.requests_to("POST", "/v1/me/founder-memberships");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
  EXPECT_EQ(sent[0].body, sent[1].body);
}

TEST_F(SpendRetriesTest, PausesAreSleptOnTheCallingThread) {
  fx.state->spend_sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  // Two failures before the default success make both pauses happen, 10 + 30 = 40 ms. A sleep on
  // another thread that the call did not wait for would come in under that.
  fx.state->spend_retry_pauses = {10ms, 30ms};  // the same code path, shortened
  for (int i = 0; i < 2; ++i) fx.service.script("POST", "/v1/me/conversions", reply_for("PAY_UNAVAILABLE"));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(convert_with_retry(*fx.state, "acct-1", kQuote));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
}

TEST_F(SpendRetriesTest, CardRepeatHelpers) {
  CardSubmit submit;
  submit.token = "tok";
  const std::string path = std::string("/v1/me/payments/") + PayServiceFake::payment_id + "/card";
  ASSERT_TRUE(
      submit_card_token_once(*fx.state, "acct-1", PayServiceFake::payment_id, submit, "a@b", "key-1"));
  EXPECT_EQ(fx.service.requests_to("POST", path).at(0).header("idempotency-key"), "key-1");
  // Even a definite refusal such as CARD_COOLDOWN is turned into the unknown outcome by this
  // helper.
  EXPECT_EQ(card_outcome_unknown(map_pay_server_error(409, R"({"code":"CARD_COOLDOWN"})", 5)),
            pay_error_message("PAY_OUTCOME_UNKNOWN"));
}

}  // namespace
}  // namespace qlm::pay
