/*
 * Drives ModuleSession through its life: a ticket from the issuer is exchanged for tokens, the
 * tokens are renewed or reissued, and failures close a back-off window. Most tests use a scripted
 * issuer, a fake service and a clock moved by hand, so windows of minutes pass at once. They watch
 * two things besides the results: how many exchanges and refreshes reached the service, and the
 * generation, which stays the same across a refresh and rises when the session is replaced or
 * dropped. The last test puts the real issuer over the account state in place of the scripted one.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "../qlmid/flows_harness.hpp"
#include "fakes/module_service.hpp"
#include "game_modules/account_ticket_issuer.hpp"
#include "game_modules/module_session.hpp"
#include "module_support.hpp"

namespace qlm::game_modules {
namespace {

using fakes::FakeReply;
using fakes::ModuleServiceFake;
using namespace std::chrono_literals;

const std::string kSession = ModuleServiceFake::path("/qlm/session");
const std::string kRefresh = ModuleServiceFake::path("/auth/refresh");

// Member order matters: session is initialised from issuer and clock, and the function from
// clock.fn() points back at clock, so clock must be built before session and destroyed after it.
struct Session : ::testing::Test {
  Session() { testing::use_test_authority(); }
  ModuleServiceFake fake;
  std::shared_ptr<testing::ScriptedIssuer> issuer = std::make_shared<testing::ScriptedIssuer>();
  testing::TestClock clock;
  ModuleSession session{issuer, clock.fn()};
  std::string base = fake.social_base();

  ModuleResult<ModuleCredential> obtain() { return session.obtain_module_credential(base, "gravewind"); }
  std::size_t exchanges() { return fake.count("POST", kSession); }
  std::size_t refreshes() { return fake.count("POST", kRefresh); }
};

// The account is checked before anything else, so a signed-out call costs neither a ticket nor a
// request. Status 0 marks an error that did not come from an HTTP reply.
TEST_F(Session, SignedOutEveryOperationIsUnavailableWithoutARequest) {
  const ModuleError unavailable{"MODULE_SESSION_UNAVAILABLE", 0};
  EXPECT_EQ(obtain().error(), unavailable);
  const ModuleCredential any{platform::SecretText(std::string_view("x")), "acc-1", 0};
  EXPECT_EQ(session.renew_module_credential(base, "gravewind", any).error(), unavailable);
  EXPECT_EQ(session.reissue_module_credential(base, "gravewind", any).error(), unavailable);
  EXPECT_EQ(session.current_module_credential(), std::nullopt);
  EXPECT_EQ(fake.requests().size(), 0u);
  EXPECT_EQ(issuer->ticket_count(), 0);
}

TEST_F(Session, ObtainExchangesOnceAndBindsTheAccount) {
  issuer->sign_in("acc-1");
  auto first = obtain();
  ASSERT_TRUE(first) << first.error().code;
  EXPECT_EQ(first->account_id, "acc-1");
  EXPECT_TRUE(fake.access_token_valid(std::string(first->access_token.reveal())));
  EXPECT_EQ(issuer->last_game, "gravewind");
  // The held credential answers the second call, with the same token and generation and no further
  // exchange.
  auto second = obtain();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->access_token, first->access_token);
  EXPECT_EQ(second->generation, first->generation);
  EXPECT_EQ(exchanges(), 1u);
  EXPECT_EQ(session.current_module_credential(), (ModuleBinding{"acc-1", first->generation}));
  const auto sent = fake.requests_to("POST", kSession);
  EXPECT_EQ(sent[0].body, R"({"device_id":"device-1","launch_ticket":"qlmt_ticket-1"})");
}

TEST_F(Session, ParallelObtainsShareOneExchange) {
  issuer->sign_in("acc-1");
  FakeReply slow =
      FakeReply::json(200, R"({"accessToken":"aaaaaaaaaaaaaaaa","refreshToken":"bbbbbbbbbbbbbbbb"})");
  // The delay keeps the first exchange open while the other threads arrive. With an instant reply
  // the calls could run one after another and the sharing would go untested.
  slow.delay = 200ms;
  fake.script("POST", kSession, slow);
  std::vector<std::future<ModuleResult<ModuleCredential>>> calls;
  for (int i = 0; i < 4; ++i) calls.push_back(std::async(std::launch::async, [this] { return obtain(); }));
  std::vector<ModuleCredential> got;
  for (auto& call : calls) {
    auto credential = call.get();
    ASSERT_TRUE(credential);
    got.push_back(*credential);
  }
  for (const auto& c : got) {
    EXPECT_EQ(c.access_token.reveal(), "aaaaaaaaaaaaaaaa");
    EXPECT_EQ(c.generation, got[0].generation);
  }
  EXPECT_EQ(exchanges(), 1u);
}

// The base must end in exactly "/social" with a real URL before it: the bare suffix, another path
// and a trailing slash are all refused before an exchange is sent.
TEST_F(Session, ASessionBaseMustEndInSocial) {
  issuer->sign_in("acc-1");
  for (const std::string& bad :
       std::vector<std::string>{"/social", "https://h.example/launcher/v1", fake.social_base() + "/"}) {
    EXPECT_EQ(session.obtain_module_credential(bad, "gravewind").error(),
              (ModuleError{"MODULE_NOT_CONFIGURED", 0}))
        << bad;
  }
  EXPECT_EQ(exchanges(), 0u);
}

// A refresh replaces the access token but continues the same session, so the generation must not
// move; holders that compare generations still see their session as current.
TEST_F(Session, RenewRefreshesAndKeepsTheGeneration) {
  issuer->sign_in("acc-1");
  auto held = obtain();
  ASSERT_TRUE(held);
  auto renewed = session.renew_module_credential(base, "gravewind", *held);
  ASSERT_TRUE(renewed) << renewed.error().code;
  EXPECT_NE(renewed->access_token, held->access_token);
  EXPECT_EQ(renewed->generation, held->generation);
  EXPECT_EQ(refreshes(), 1u);
  EXPECT_EQ(exchanges(), 1u);
  const auto body = nlohmann::json::parse(fake.requests_to("POST", kRefresh)[0].body);
  EXPECT_EQ(body["deviceId"], "device-1");
  // Looks at the raw text because parsing loses the order of members. The key starts at offset 2,
  // after the opening brace and quote.
  EXPECT_EQ(fake.requests_to("POST", kRefresh)[0].body.find("deviceId"), 2u);  // written first

  // A credential older than the held one comes back as the held one without a request.
  auto again = session.renew_module_credential(base, "gravewind", *held);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->access_token, renewed->access_token);
  EXPECT_EQ(refreshes(), 1u);
}

TEST_F(Session, ARefreshThatFailsForGoodFallsBackToAnExchange) {
  issuer->sign_in("acc-1");
  auto held = obtain();
  ASSERT_TRUE(held);
  // A 503 is passing trouble: the error goes to the caller and no exchange is tried. The 401
  // scripted next means the refresh token is finished, so the same call goes on to a new exchange,
  // which is a new session with a higher generation.
  fake.script("POST", kRefresh, FakeReply::json(503, ""));
  auto busy = session.renew_module_credential(base, "gravewind", *held);
  EXPECT_EQ(busy.error(), (ModuleError{"SERVER_UNAVAILABLE", 503}));
  // The tokens stayed: the same credential may still be renewed.
  fake.script("POST", kRefresh, FakeReply::json(401, ""));
  auto renewed = session.renew_module_credential(base, "gravewind", *held);
  ASSERT_TRUE(renewed) << renewed.error().code;
  EXPECT_EQ(exchanges(), 2u);
  EXPECT_GT(renewed->generation, held->generation);
}

// Reissuing skips the refresh and exchanges at once. When the credential from such a re-exchange
// is itself rejected within a minute, another exchange is unlikely to help, so the session is
// dropped instead.
TEST_F(Session, ASecondForcedReexchangeWithinAMinuteBacksOff) {
  issuer->sign_in("acc-1");
  auto held = obtain();
  ASSERT_TRUE(held);
  auto reissued = session.reissue_module_credential(base, "gravewind", *held);
  ASSERT_TRUE(reissued);
  EXPECT_EQ(exchanges(), 2u);
  EXPECT_EQ(refreshes(), 0u);
  clock.advance(59s);
  auto refused = session.renew_module_credential(base, "gravewind", *reissued);
  EXPECT_EQ(refused.error(), (ModuleError{"MODULE_SESSION_UNAVAILABLE", 0}));
  // Dropping the session raises the generation by one although no new tokens exist, so holders of
  // the old binding can tell that it ended.
  EXPECT_EQ(session.current_module_credential()->generation, reissued->generation + 1);
  // The session is gone and the window of 300 s is open.
  EXPECT_EQ(obtain().error(), (ModuleError{"MODULE_SESSION_UNAVAILABLE", 0}));
  clock.advance(299s);
  // At 299 s the window is still closed, and this refused call does not extend it: one second
  // later the obtain succeeds.
  EXPECT_FALSE(obtain());
  clock.advance(1s);
  auto fresh = obtain();
  ASSERT_TRUE(fresh);
  // The first obtain, the reissue and this one make three, so the refused calls in between sent no
  // exchange.
  EXPECT_EQ(exchanges(), 3u);
  // A forced re-exchange a minute after the last one goes ahead.
  auto re = session.reissue_module_credential(base, "gravewind", *fresh);
  ASSERT_TRUE(re);
  // Exactly 60 s is enough; the limit covers only less than a minute.
  clock.advance(60s);
  EXPECT_TRUE(session.reissue_module_credential(base, "gravewind", *re));
}

TEST_F(Session, FailedExchangesBackOffThenTheRetryCommandClearsIt) {
  issuer->sign_in("acc-1");
  fake.script("POST", kSession, FakeReply::json(503, ""));
  EXPECT_EQ(obtain().error(), (ModuleError{"SERVER_UNAVAILABLE", 503}));
  // The second call is answered by the open window, which changes the code to
  // MODULE_SESSION_UNAVAILABLE and sends nothing.
  EXPECT_EQ(obtain().error(), (ModuleError{"MODULE_SESSION_UNAVAILABLE", 0}));
  EXPECT_EQ(exchanges(), 1u);
  clock.advance(300s);
  fake.script("POST", kSession, FakeReply::json(500, ""));
  EXPECT_EQ(obtain().error().code, "SERVER_UNAVAILABLE");
  // The window grows with repeated failures: the first ended after 300 s, while the second is
  // still closed after 899 s. retry() opens it without waiting.
  clock.advance(899s);
  EXPECT_EQ(obtain().error().code, "MODULE_SESSION_UNAVAILABLE");
  EXPECT_EQ(exchanges(), 2u);
  session.retry();
  EXPECT_TRUE(obtain());
  EXPECT_EQ(exchanges(), 3u);

  // The retry is taken at most once per two seconds.
  session.reset();
  // The clock has not moved since the last retry(), yet the next one is honoured, so the
  // two-second limit does not carry over the success and reset in between. Both scripted failures
  // are used up: one by the first obtain, one by the obtain the retry lets out, which brings the
  // count to five.
  fake.script("POST", kSession, FakeReply::json(500, ""));
  fake.script("POST", kSession, FakeReply::json(500, ""));
  EXPECT_FALSE(obtain());
  session.retry();
  EXPECT_FALSE(obtain());  // the retry let this exchange out
  session.retry();         // too soon: ignored
  EXPECT_EQ(obtain().error().code, "MODULE_SESSION_UNAVAILABLE");
  EXPECT_EQ(exchanges(), 5u);
  clock.advance(2s);
  session.retry();
  EXPECT_TRUE(obtain());
}

// Outdated consent is something the user can settle at any moment, so it must not close a window,
// whether it is known beforehand or comes back from the ticket request.
TEST_F(Session, TicketRefusalsBackOffButConsentDoesNot) {
  issuer->sign_in("acc-1");
  issuer->consent_outdated = true;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(obtain().error(), (ModuleError{"CONSENT_OUTDATED", 403}));
  // Consent already known to be outdated stops the call before a ticket is requested.
  EXPECT_EQ(issuer->ticket_count(), 0);
  issuer->consent_outdated = false;
  issuer->failure = ModuleError{"CONSENT_OUTDATED", 403};
  EXPECT_EQ(obtain().error(), (ModuleError{"CONSENT_OUTDATED", 403}));
  issuer->failure = ModuleError{"MODULE_SESSION_UNAVAILABLE", 0};
  EXPECT_EQ(obtain().error(), (ModuleError{"MODULE_SESSION_UNAVAILABLE", 0}));
  issuer->failure.reset();
  EXPECT_FALSE(obtain());  // the window of the ticket failure
  // The scripted issuer counts failed requests too: one for the consent refusal and one for the
  // unavailable error. The call after that stopped at the window.
  EXPECT_EQ(issuer->ticket_count(), 2);
  session.clear_backoff();
  EXPECT_TRUE(obtain());
  EXPECT_EQ(exchanges(), 1u);
}

TEST_F(Session, AnotherAccountOrASignOutChangesTheGeneration) {
  issuer->sign_in("acc-1");
  auto first = obtain();
  ASSERT_TRUE(first);
  issuer->sign_in("acc-2");
  // Nobody tells the session about the switch; it notices by asking the issuer for the account,
  // and at once binds the new account under a higher generation.
  const auto binding = session.current_module_credential();
  ASSERT_TRUE(binding);
  EXPECT_EQ(binding->account_id, "acc-2");
  EXPECT_GT(binding->generation, first->generation);
  // The old credential is not current: renewing it answers the new account's session.
  auto second = session.renew_module_credential(base, "gravewind", *first);
  EXPECT_EQ(second.error().code, "MODULE_SESSION_UNAVAILABLE");  // no tokens yet for acc-2
  auto obtained = obtain();
  ASSERT_TRUE(obtained);
  EXPECT_EQ(obtained->account_id, "acc-2");
  issuer->sign_out();
  EXPECT_EQ(session.current_module_credential(), std::nullopt);
  issuer->sign_in("acc-2");
  // Signing back in to the same account does not revive the earlier binding: the session saw the
  // signed-out state in between, so the generation has moved on.
  auto back = session.current_module_credential();
  ASSERT_TRUE(back);
  EXPECT_GT(back->generation, obtained->generation);
}

TEST_F(Session, ResetForgetsTheTokens) {
  issuer->sign_in("acc-1");
  auto first = obtain();
  ASSERT_TRUE(first);
  // Only the tokens go. The account is still signed in, so a binding remains, with a higher
  // generation, and the next obtain needs an exchange.
  session.reset();
  const auto binding = session.current_module_credential();
  ASSERT_TRUE(binding);
  EXPECT_GT(binding->generation, first->generation);
  auto second = obtain();
  ASSERT_TRUE(second);
  EXPECT_NE(second->access_token, first->access_token);
  EXPECT_EQ(exchanges(), 2u);
}

// The real issuer over the account state: a signed-in account gets a "module" ticket.
TEST(SessionOverTheAccountState, ExchangesAModuleTicketOfTheSignedInAccount) {
  testing::use_test_authority();
  qlmid::testing::FlowsHarness account;
  ModuleServiceFake fake;
  auto state = std::make_shared<qlmid::QlmId>(account.client);
  auto session = new_module_session(state);
  EXPECT_EQ(session->obtain_module_credential(fake.social_base(), "gravewind").error().code,
            "MODULE_SESSION_UNAVAILABLE");
  // The signed-out failure just before opens no back-off window, otherwise the obtain after this
  // sign-in would be refused.
  ASSERT_TRUE(account.sign_in("acc-7"));
  account.fake->set_ticket_device_id(account.client->device_id().device_id);
  auto credential = session->obtain_module_credential(fake.social_base(), "gravewind");
  ASSERT_TRUE(credential) << credential.error().code;
  EXPECT_EQ(credential->account_id, "acc-7");
  const auto ticket_request = nlohmann::json::parse(account.only_body("POST", "/v1/launch-tickets").dump());
  EXPECT_EQ(ticket_request["purpose"], "module");
  EXPECT_EQ(ticket_request["platform"], "windows");
  EXPECT_FALSE(ticket_request.contains("create_game_account"));
  const auto exchange = nlohmann::json::parse(fake.requests_to("POST", kSession)[0].body);
  EXPECT_EQ(exchange["device_id"], account.client->device_id().device_id);

  // A consent refusal of the account service is the consent code.
  session->reset();
  // The reset before this is needed: a held credential would answer the obtain and the scripted
  // refusal would never be reached.
  account.fake->script("POST", "/v1/launch-tickets",
                       FakeReply::json(403, R"({"code":"AUTH_CONSENT_REQUIRED"})"));
  EXPECT_EQ(session->obtain_module_credential(fake.social_base(), "gravewind").error(),
            (ModuleError{"CONSENT_OUTDATED", 403}));
}

}  // namespace
}  // namespace qlm::game_modules
