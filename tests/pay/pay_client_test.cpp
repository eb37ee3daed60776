/*
 * Tests how the client caches, shares, drops and renews its access token, then how the state
 * around it is reset and built. The fake account numbers the tokens it issues (hdr.tok1.sig,
 * hdr.tok2.sig), so the bearers recorded by the transport show which token went with which send.
 * The request count shows whether the cache answered. Time is a variable of the fixture, so expiry
 * is reached without waiting.
 */
#include "pay/pay_client.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fake_account_bridge.hpp"
#include "fakes/fake_service.hpp"
#include "pay/pay_state.hpp"

namespace qlm::pay {
namespace {

using namespace std::chrono_literals;

// A transport that records what it was asked and answers from a script (200 by default).
class RecordingTransport : public PayTransport {
 public:
  // Locked because the shared-request test sends from eight threads at once. A missing bearer or
  // key is recorded as "", which keeps both lists in step with the sends. Scripted statuses are
  // used up front first.
  PayResult<PayResponse> send(const PayRequest& request) override {
    std::lock_guard lock(mutex_);
    bearers.push_back(request.bearer ? std::string(request.bearer->reveal()) : "");
    keys.push_back(request.idempotency_key.value_or(""));
    PayResponse response;
    response.status = 200;
    if (!statuses.empty()) {
      response.status = statuses.front();
      statuses.erase(statuses.begin());
    }
    response.body = "{}";
    return response;
  }
  std::vector<std::uint16_t> statuses;
  std::vector<std::string> bearers;
  std::vector<std::string> keys;

 private:
  std::mutex mutex_;
};

class PayClientTest : public ::testing::Test {
 protected:
  // The clock reads the fixture's now on each call, so a test moves time by adding to it.
  PayClientTest() : client(transport, account, [this] { return now; }) { account->sign_in("acct-1"); }
  PayRequest request() {
    PayRequest r;
    r.path = "/v1/me/wallet";
    return r;
  }

  std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
  std::shared_ptr<test::FakeAccountBridge> account = std::make_shared<test::FakeAccountBridge>();
  std::chrono::steady_clock::time_point now{};
  // Declared last because members are built in declaration order: the transport, account and clock
  // value must exist before the client receives them.
  PayClient client;
};

// Pins both sides of the limit: after 69 s, 100 - 69 = 31 is more than 30 and tok1 goes out again;
// after 70 s, exactly 30 remain, which is not enough, and tok2 is fetched.
TEST_F(PayClientTest, ReusesTheTokenWhileMoreThan30SecondsRemain) {
  account->set_expires_in(100);
  ASSERT_TRUE(client.send_pay_request_authorized(request(), std::nullopt));
  now += 69s;  // 31 s left
  ASSERT_TRUE(client.send_pay_request_authorized(request(), std::nullopt));
  EXPECT_EQ(account->token_requests(), 1);
  now += 1s;  // 30 s left
  ASSERT_TRUE(client.send_pay_request_authorized(request(), std::nullopt));
  EXPECT_EQ(account->token_requests(), 2);
  EXPECT_EQ(transport->bearers, (std::vector<std::string>{"hdr.tok1.sig", "hdr.tok1.sig", "hdr.tok2.sig"}));
}

TEST_F(PayClientTest, ManyCallersShareOneTokenRequest) {
  // Holds the first token request open long enough for the other threads to arrive while it is
  // pending. A thread that comes later finds the cached token, as the clock stands still, so the
  // count is 1 either way.
  account->during_fetch([] { std::this_thread::sleep_for(100ms); });
  std::vector<std::thread> callers;
  std::atomic<int> ok{0};
  for (int i = 0; i < 8; ++i)
    callers.emplace_back([&] {
      if (client.send_pay_request_authorized(request(), std::nullopt)) ++ok;
    });
  // After the joins no thread writes to bearers, so it can be read below without the transport's
  // private mutex.
  for (auto& t : callers) t.join();
  EXPECT_EQ(ok.load(), 8);
  EXPECT_EQ(account->token_requests(), 1);
  for (const auto& bearer : transport->bearers) EXPECT_EQ(bearer, "hdr.tok1.sig");
}

TEST_F(PayClientTest, FollowsTheSignedInAccount) {
  ASSERT_TRUE(client.send_pay_request_authorized(request(), std::nullopt));
  // The fake tells nobody about a switch; the client can notice it only by asking for the
  // session's account during a call.
  account->sign_in("acct-2");
  ASSERT_TRUE(client.send_pay_request_authorized(request(), std::nullopt));
  EXPECT_EQ(account->token_requests(), 2);

  // Another account than the expected one: nothing is sent, the cache is kept.
  const auto sent = transport->bearers.size();
  EXPECT_EQ(client.send_pay_request_authorized(request(), std::string("acct-1")).error(),
            pay_error_message("PAY_ACCOUNT_CHANGED"));
  EXPECT_EQ(transport->bearers.size(), sent);
  ASSERT_TRUE(client.send_pay_request_authorized(request(), std::string("acct-2")));
  EXPECT_EQ(account->token_requests(), 2);

  account->sign_out();
  // This call while signed out matters: it gives the client the chance to see the missing session
  // before the same account returns.
  EXPECT_EQ(client.send_pay_request_authorized(request(), std::nullopt).error(),
            pay_error_message("PAY_NO_SESSION"));
  account->sign_in("acct-2");
  ASSERT_TRUE(client.send_pay_request_authorized(request(), std::nullopt));
  EXPECT_EQ(account->token_requests(), 3);  // the sign-out emptied the cache
}

TEST_F(PayClientTest, SignOutOrSwitchDuringTheTokenRequestKeepsNothing) {
  // The fake releases its mutex before it runs the hook, so the hook may sign out or switch. The
  // fake still answers with a token afterwards, so the client has to look at the account again
  // once the answer is in.
  account->during_fetch([this] { account->sign_out(); });
  EXPECT_EQ(client.fetch_pay_token(std::nullopt).error(), pay_error_message("PAY_NO_SESSION"));
  account->sign_in("acct-1");
  account->during_fetch([this] { account->sign_in("acct-9"); });
  EXPECT_EQ(client.fetch_pay_token(std::nullopt).error(), pay_error_message("PAY_ACCOUNT_CHANGED"));
  // An empty function removes the hook, since the fake tests it before calling.
  account->during_fetch({});
  ASSERT_TRUE(client.fetch_pay_token(std::nullopt));
  // Two discarded tokens and one kept make 3. Had the token from the switch been cached for
  // acct-9, the last fetch would have left the count at 2.
  EXPECT_EQ(account->token_requests(), 3);
  EXPECT_TRUE(transport->bearers.empty());
}

TEST_F(PayClientTest, TokenErrorsPassThroughAndLeaveTheCacheEmpty) {
  // The scripted error is used once; the next request gets a fresh token. The fake counts both, so
  // 2 below shows that the failure was not remembered.
  account->script_token(std::unexpected(map_token_error({"AUTH_CONSENT_REQUIRED", 403, std::nullopt})));
  auto failed = client.send_pay_request_authorized(request(), std::nullopt);
  EXPECT_EQ(serialize_pay_error(failed.error()).dump(), R"({"code":"PAY_ACCOUNT_RESTRICTED","status":403})");
  ASSERT_TRUE(client.send_pay_request_authorized(request(), std::nullopt));
  EXPECT_EQ(account->token_requests(), 2);
}

TEST_F(PayClientTest, A401IsRepeatedOnceWithAFreshToken) {
  transport->statuses = {401, 200};
  PayRequest keyed = request();
  keyed.idempotency_key = "key-1";
  auto answer = client.send_pay_request_authorized(keyed, std::nullopt);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(transport->bearers, (std::vector<std::string>{"hdr.tok1.sig", "hdr.tok2.sig"}));
  // The repeat carries the same idempotency key, so the service can recognise both sends as one
  // operation.
  EXPECT_EQ(transport->keys, (std::vector<std::string>{"key-1", "key-1"}));

  // The first send reuses tok2 from the cache and the repeat takes a new token, so the total rises
  // from 2 bearers to 4. The second 401 comes back as an ordinary response, not as an error, which
  // is why the ASSERT_TRUE holds.
  transport->statuses = {401, 401};
  auto twice = client.send_pay_request_authorized(request(), std::nullopt);
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->status, 401);  // for expect_status to map; no third try
  EXPECT_EQ(transport->bearers.size(), 4u);
}

TEST_F(PayClientTest, A401ToAnAlreadyReplacedTokenKeepsTheNewerOne) {
  ASSERT_TRUE(client.fetch_pay_token(std::nullopt));  // tok1 cached
  const platform::SecretText old_token(std::string("hdr.tok1.sig"));
  client.clear_pay_token_cache();
  ASSERT_TRUE(client.fetch_pay_token(std::nullopt));  // tok2 cached by "another thread"
  // Plays a late 401 for tok1. The drop compares tokens before it clears; without that, a slow
  // caller would throw away tok2 and cause a third request.
  client.drop_token_if_current(old_token);
  EXPECT_EQ(client.fetch_pay_token(std::nullopt)->reveal(), "hdr.tok2.sig");
  EXPECT_EQ(account->token_requests(), 2);
}

TEST(PayStateTest, ResetForgetsWhatBelongsToTheAccount) {
  auto account = std::make_shared<test::FakeAccountBridge>();
  account->sign_in("acct-1");
  auto state = std::make_shared<PayState>(std::make_shared<RecordingTransport>(), account, std::nullopt);
  ASSERT_TRUE(state->client.fetch_pay_token(std::nullopt));
  // Fills one cache of each kind before the reset. The package list is the one that must survive:
  // it is read without a token and is the same for whoever is signed in.
  state->package_cache.value = PackagesView{};
  state->payment_status_cache.entries["p"] = {std::chrono::steady_clock::now(), PaymentView{}};
  state->usdt_deposits_cache.value = UsdtDepositsCacheEntry{"acct-1", std::chrono::steady_clock::now(), {}};
  reset_pay_state(*state);
  EXPECT_TRUE(state->payment_status_cache.entries.empty());
  EXPECT_FALSE(state->usdt_deposits_cache.value);
  EXPECT_TRUE(state->package_cache.value);
  ASSERT_TRUE(state->client.fetch_pay_token(std::nullopt));
  // One request before the reset and one after: the cached token went too, although the account
  // stayed the same.
  EXPECT_EQ(account->token_requests(), 2);
}

TEST(PayStateTest, CardModeFollowsTheKeyPrefix) {
  // Accepted keys are one of two prefixes followed by lower-case hex in groups of 8-4-4-4-12. The
  // refused ones each break one rule: no key, prefix alone, unknown prefix, upper-case hex, an
  // extra group, and a dash moved by one place, which keeps the total length (9+1+3 equals 8+1+4).
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"APP_USR-0123abcd-0000-4000-8000-0123456789ab", "mp_live"},
      {"TEST-0123abcd-0000-4000-8000-0123456789ab", "mp_test"},
      {"", std::nullopt},
      {"TEST", std::nullopt},
      {"LIVE-0123abcd-0000-4000-8000-0123456789ab", std::nullopt},
      {"TEST-0123ABCD-0000-4000-8000-0123456789ab", std::nullopt},
      {"TEST-0123abcd-0000-4000-8000-0123456789ab-1234", std::nullopt},
      {"TEST-0123abcd0-000-4000-8000-0123456789ab", std::nullopt},
  };
  for (const auto& [key, mode] : cases) EXPECT_EQ(card_mode_of_key(key), mode) << key;
  // 8 characters of prefix and 36 of grouped hex.
  EXPECT_EQ(std::string("APP_USR-0123abcd-0000-4000-8000-0123456789ab").size(), 44u);

  // A new state without a valid card key: cards off, switches on, spend lock free.
  PayClientOptions options;
  // Nothing else is set, so the checks below pin the defaults of the options.
  options.base_url = "https://127.0.0.1:9";
  auto state = new_pay_client(std::make_shared<test::FakeAccountBridge>(), options);
  EXPECT_FALSE(state->card_mode);
  EXPECT_TRUE(state->payments_enabled);
  EXPECT_TRUE(state->usdt_enabled);
  EXPECT_EQ(state->spend_retry_pauses, (std::vector<std::chrono::milliseconds>{1s, 3s}));
  EXPECT_TRUE(state->spend_lock.try_lock());
  state->spend_lock.unlock();
}

TEST(PayStateTest, PayerEmailAndBlankLineSplit) {
  EXPECT_EQ(usable_payer_email("a@b", true), "a@b");
  EXPECT_FALSE(usable_payer_email("a@", true));
  EXPECT_FALSE(usable_payer_email("a@b", false));
  EXPECT_FALSE(usable_payer_email("abc", true));
  // "@b.cd" adds 5 characters: 250 + 5 = 255 is refused, while 249 + 5 = 254 on the next line is
  // the longest accepted length.
  EXPECT_FALSE(usable_payer_email(std::string(250, 'a') + "@b.cd", true));
  EXPECT_TRUE(usable_payer_email(std::string(249, 'a') + "@b.cd", true));

  using Split = std::pair<std::string, std::string>;
  EXPECT_EQ(split_at_blank_line("Title\n\nBody"), Split("Title", "Body"));
  EXPECT_EQ(split_at_blank_line("  One line \n"), Split("One line", ""));
  // The first blank line splits; later ones stay in the body. Both parts are trimmed, so in the
  // last case the leading newline and the extra one before the body vanish.
  EXPECT_EQ(split_at_blank_line("A\n\nB\n\nC"), Split("A", "B\n\nC"));
  EXPECT_EQ(split_at_blank_line("\n Title \n\n\n Body \n"), Split("Title", "Body"));
}

}  // namespace
}  // namespace qlm::pay
