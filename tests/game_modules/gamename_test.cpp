/*
 * Checks the name rules and reply parsing as plain function calls, then whole calls against an
 * in-process fake service. For the latter a fixture signs an account in, pins the module bases to
 * the fake's origin and gives the session and the cooldown state one clock that moves only when a
 * test advances it. A test queues replies with `script`, makes a call and compares the whole JSON
 * or the whole `GameNameError`. A status of 0 in an expected error means it was raised on the
 * caller's side and not taken from an HTTP reply.
 */
#include <gtest/gtest.h>

#include <future>

#include "fakes/module_service.hpp"
#include "game_modules/gamename_state.hpp"
#include "module_support.hpp"
#include "support/eventually.hpp"

namespace qlm::game_modules {
namespace {

using fakes::FakeReply;
using fakes::ModuleServiceFake;
using nlohmann::json;
using Kind = GameNameOperation::Kind;
using namespace std::chrono_literals;

// The state query has no name to send, so the request check must let its empty string pass,
// although the name rule itself refuses one.
const GameNameOperation kState{Kind::state, ""};

TEST(GameNameProtocol, NameRules) {
  EXPECT_TRUE(is_valid_game_name("Ann  Lee"));  // two spaces in a row pass
  // One letter may carry two combining marks. A mark also needs a letter right before it, so one
  // that opens the name or follows a space is refused.
  EXPECT_TRUE(is_valid_game_name("e\u0301\u0301"));
  EXPECT_FALSE(is_valid_game_name("e\u0301\u0301\u0301"));  // a third mark in a row
  EXPECT_FALSE(is_valid_game_name("\u0301e"));
  EXPECT_FALSE(is_valid_game_name("a \u0301"));
  EXPECT_FALSE(is_valid_game_name("Ann "));
  EXPECT_FALSE(is_valid_game_name(" Ann"));
  EXPECT_FALSE(is_valid_game_name("a\u00a0b"));
  EXPECT_FALSE(is_valid_game_name("a\u200bb"));
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, "\x01b" would be the single character 0x1B.
  EXPECT_FALSE(
      is_valid_game_name("a\x01"
                         "b"));
  EXPECT_FALSE(is_valid_game_name(""));
  // This bound is tighter than the 64 code points that normalising lets through below, so a name
  // can normalise well and still break this rule.
  EXPECT_TRUE(is_valid_game_name(std::string(32, 'x')));
  EXPECT_FALSE(is_valid_game_name(std::string(33, 'x')));

  // 65 code points that compose to 64 are sent; 65 that stay are refused.
  std::string composing = std::string(63, 'a') + "e\u0301";
  EXPECT_EQ(normalize_game_name(composing), std::string(63, 'a') + "\u00e9");
  EXPECT_EQ(normalize_game_name(std::string(65, 'a')), std::nullopt);
  // The check refuses a decomposed name instead of composing it, so callers have to normalise
  // before they build the request.
  EXPECT_FALSE(check_gamename_request({Kind::claim, "e\u0301"}));
  EXPECT_TRUE(check_gamename_request({Kind::claim, "\u00e9"}));
  EXPECT_TRUE(check_gamename_request(kState));
  // Each quote is escaped to two bytes in JSON, so 600 of them take 1,200 bytes although the raw
  // name is well under the limit.
  EXPECT_FALSE(
      check_gamename_request({Kind::availability, std::string(600, '"')}));  // the body over 1024 bytes
}

TEST(GameNameProtocol, Replies) {
  auto state = [](json reply) { return parse_gamename_response(kState, reply); };
  auto rules = [](json r) { return json{{"name", "Ann"}, {"changeable", false}, {"rules", std::move(r)}}; };
  // A range turned upside down (8 to 4) costs the reply only its rules; the name is kept.
  EXPECT_EQ(state(rules({{"minLength", 8}, {"maxLength", 4}, {"charset", "ascii-alphanumeric"}})),
            fw::Json::parse(R"({"name":"Ann"})"));
  // A minimum of zero, or one written as a floating-point number, refuses the whole reply instead
  // of dropping the rules.
  EXPECT_FALSE(state(rules({{"minLength", 0}, {"maxLength", 4}, {"charset", "ascii-alphanumeric"}})));
  EXPECT_FALSE(state(rules({{"minLength", 1.0}, {"maxLength", 4}, {"charset", "ascii-alphanumeric"}})));
  // A charset that is unknown but well formed drops the rules, so a newer service can still be
  // read; one with a capital letter refuses the reply.
  EXPECT_EQ(state(rules({{"minLength", 1}, {"maxLength", 4}, {"charset", "emoji-only"}})),
            fw::Json::parse(R"({"name":"Ann"})"));
  EXPECT_FALSE(state(rules({{"minLength", 1}, {"maxLength", 4}, {"charset", "Ascii"}})));
  EXPECT_EQ(
      state(rules({{"minLength", 3}, {"maxLength", 16}, {"charset", "unicode-letters-digits"}})),
      fw::Json::parse(
          R"({"name":"Ann","rules":{"minLength":3,"maxLength":16,"charset":"unicode-letters-digits"}})"));
  EXPECT_FALSE(state({{"name", nullptr}}));  // no changeable
  // `changeable` has to be there for the reply to be read, yet it is not passed on in the result.
  EXPECT_EQ(state({{"name", nullptr}, {"changeable", true}}), fw::Json::parse(R"({"name":null})"));
  EXPECT_FALSE(state({{"name", " bad"}, {"changeable", true}}));

  auto available = [](json reply) { return parse_gamename_response({Kind::availability, "x"}, reply); };
  EXPECT_EQ(available({{"available", true}}), fw::Json::parse(R"({"available":true})"));
  // A reason beside `available: true` refuses the reply even when it is null: the member has to be
  // absent.
  EXPECT_FALSE(available({{"available", true}, {"reason", nullptr}}));
  EXPECT_EQ(available({{"available", false}, {"reason", "NAME_RESERVED"}}),
            fw::Json::parse(R"({"available":false,"reason":"NAME_RESERVED"})"));
  // An unknown reason in the usual capitals is reported as NAME_INVALID, while one in lower case
  // makes the reply unreadable.
  EXPECT_EQ(available({{"available", false}, {"reason", "TOO_SILLY"}}),
            fw::Json::parse(R"({"available":false,"reason":"NAME_INVALID"})"));
  EXPECT_FALSE(available({{"available", false}, {"reason", "lower"}}));

  EXPECT_EQ(parse_gamename_error_body(R"({"code":"NAME_TAKEN","details":{"rule":"charset"}})").rule,
            "charset");
  // Only a known rule name is passed on; another one reads as no rule at all.
  EXPECT_EQ(parse_gamename_error_body(R"({"details":{"rule":"style"}})").rule, std::nullopt);
  EXPECT_EQ(serialize_game_name_error({"NAME_INVALID", 422, std::nullopt, "other"}),
            fw::Json::parse(R"({"code":"NAME_INVALID","status":422,"rule":"other"})"));
}

// Members are built in the order they are declared, and several use earlier ones: the session
// needs the issuer and the clock, the state needs the session, and the bases need the running
// fake. Keep that order when adding a member.
struct Names : ::testing::Test {
  Names() {
    testing::use_test_authority();
    issuer->sign_in("acc-1");
  }
  ModuleServiceFake fake;
  std::shared_ptr<testing::ScriptedIssuer> issuer = std::make_shared<testing::ScriptedIssuer>();
  testing::TestClock clock;
  std::shared_ptr<ModuleSession> session = std::make_shared<ModuleSession>(issuer, clock.fn());
  // The clock is read again on each call, so advancing it moves the cooldowns without any
  // sleeping.
  GameNameState state{session, [this] { return clock.now(); }};
  std::vector<PinnedBase> bases =
      load_pinned_module_bases(builtin_module_bases_document(fake.module_origin()));
  const std::string names_path = ModuleServiceFake::path("/gamename/v1");

  GameNameResult get() { return gamename_call(bases, state, "gravewind", kState); }
  GameNameResult available(std::string_view name) {
    return gamename_availability_body(bases, state, "gravewind", name);
  }
  GameNameResult claim(std::string_view name) { return gamename_claim_body(bases, state, "gravewind", name); }
  static FakeReply reply(int status, std::string body,
                         std::optional<std::string> retry_after = std::nullopt) {
    FakeReply r = FakeReply::json(status, std::move(body));
    if (retry_after) r.headers.emplace_back("Retry-After", *retry_after);
    return r;
  }
};

TEST_F(Names, StateAvailabilityAndClaim) {
  auto first = get();
  ASSERT_TRUE(first) << first.error().code;
  EXPECT_EQ(*first, fw::Json::parse(R"({"name":null})"));
  fake.add_taken_name("Taken");
  EXPECT_EQ(*available("Taken"), fw::Json::parse(R"({"available":false,"reason":"NAME_TAKEN"})"));
  // The name goes in decomposed and the recorded request holds it composed, which shows that the
  // call normalises before it sends.
  EXPECT_EQ(*available("Cafe\u0301"), fw::Json::parse(R"({"available":true})"));
  EXPECT_EQ(nlohmann::json::parse(fake.requests_to("POST", names_path + "/availability").back().body)["name"],
            "Caf\u00e9");
  auto claimed = claim("Ann");  // answered 201
  ASSERT_TRUE(claimed) << claimed.error().code;
  EXPECT_EQ(*claimed, fw::Json::parse(R"({"name":"Ann"})"));
  EXPECT_EQ(claim("Other").error(), (GameNameError{"NAME_ALREADY_SET", 409, std::nullopt, std::nullopt}));
  // 65 letters cannot be composed to fewer, so the name is refused as an argument, with no HTTP
  // status.
  EXPECT_EQ(available(std::string(65, 'a')).error(), game_name_error("INVALID_ARGUMENT", 0));
}

// A known code in the body decides the error; without one the status does. A 422 that names no
// rule gets "other", and a 201 is refused for the state query even with a body that would parse
// under 200.
TEST_F(Names, StatusesAndBodies) {
  struct Case {
    FakeReply answer;
    GameNameError expected;
  } cases[] = {
      {reply(201, R"({"name":null,"changeable":true})"), game_name_error("INVALID_RESPONSE", 201)},
      {reply(204, ""), game_name_error("UNKNOWN", 204)},
      {reply(409, "not json"), game_name_error("UNKNOWN", 409)},
      {reply(409, R"({"code":"NAME_TAKEN"})"), game_name_error("NAME_TAKEN", 409)},
      {reply(422, "{}"), {"NAME_INVALID", 422, std::nullopt, "other"}},
      {reply(422, R"({"details":{"rule":"charset"}})"), {"NAME_INVALID", 422, std::nullopt, "charset"}},
      {reply(403, R"({"code":"ACCOUNT_INELIGIBLE"})"), game_name_error("ACCOUNT_INELIGIBLE", 403)},
      {reply(404, ""), game_name_error("GAMENAME_NOT_SERVED", 404)},
      {reply(413, ""), game_name_error("PAYLOAD_TOO_LARGE", 413)},
      {reply(502, ""), game_name_error("SERVER_UNAVAILABLE", 502)},
      {reply(200, std::string(16'385, ' ')), game_name_error("INVALID_RESPONSE", 200)},
  };
  // The rows share one session and one cooldown state, so a row that started a cooldown for this
  // query would hold back the rows after it.
  for (auto& c : cases) {
    fake.script("GET", names_path, c.answer);
    EXPECT_EQ(get().error(), c.expected) << c.answer.status;
  }
  // ACCOUNT_INELIGIBLE went without a reissue.
  EXPECT_EQ(fake.sessions_issued(), 1u);
}

TEST_F(Names, CooldownsBelongToTheirOperationAndAccount) {
  fake.script("POST", names_path + "/availability", reply(429, "", "120"));
  EXPECT_EQ(available("Ann").error(), (GameNameError{"RATE_LIMITED", 429, 120, std::nullopt}));
  // Half a second of the 120 is left and is rounded up to 1, so a caller is never told to wait 0
  // seconds while still held back.
  clock.advance(119500ms);
  EXPECT_EQ(available("Ann").error().retry_after_secs, 1u);
  // Still one request: the second call was answered from the remembered cooldown.
  EXPECT_EQ(fake.count("POST", names_path + "/availability"), 1u);
  EXPECT_TRUE(get());  // the state and the claim are not held back
  EXPECT_TRUE(claim("Ann"));
  // This makes exactly 120 seconds, and the cooldown is over at that moment, not after it.
  clock.advance(500ms);
  EXPECT_TRUE(available("Bob"));

  // Without a Retry-After header the cooldown is 60 seconds.
  fake.script("POST", names_path + "/availability", reply(429, ""));
  EXPECT_EQ(available("Ann").error().retry_after_secs, 60u);
  issuer->sign_in("acc-2");
  EXPECT_TRUE(available("Ann"));  // another account finds no cooldown
  issuer->sign_out();
  EXPECT_EQ(available("Ann").error(), game_name_error("MODULE_SESSION_UNAVAILABLE", 0));
}

TEST_F(Names, OneRenewalOrReissue) {
  ASSERT_TRUE(get());
  fake.script("GET", names_path, reply(401, ""));
  EXPECT_TRUE(get());
  // Two refusals in a row: the first leads to a refresh and one more try, the second is final.
  // With the call before, that makes two refreshes, one for each call.
  fake.script("GET", names_path, reply(401, ""));
  fake.script("GET", names_path, reply(401, ""));
  EXPECT_EQ(get().error(), game_name_error("UNAUTHORIZED", 401));
  EXPECT_EQ(fake.count("POST", ModuleServiceFake::path("/auth/refresh")), 2u);
  // This code asks for a new session, not a refresh, so the count of issued sessions goes from 1
  // to 2.
  fake.script("GET", names_path, reply(403, R"({"code":"MODULE_SESSION_REQUIRED"})"));
  EXPECT_TRUE(get());
  EXPECT_EQ(fake.sessions_issued(), 2u);
}

TEST_F(Names, AClaimAcceptedForAnAccountThatLeftMeanwhileIsDropped) {
  ASSERT_TRUE(get());
  FakeReply slow = reply(201, R"({"name":"Ann"})");
  slow.delay = 2s;  // the account changes within it, even on a loaded machine
  fake.script("POST", names_path + "/claim", slow);
  // The launch policy matters: a deferred call would not start before `get()`, and the wait below
  // would never see the claim.
  auto pending = std::async(std::launch::async, [this] { return claim("Ann"); });
  // The account may change only once the claim is with the service; earlier, the call could start
  // under the new account and the case would test nothing.
  ASSERT_TRUE(test::eventually([&] { return fake.count("POST", names_path + "/claim") > 0; }))
      << "the claim never reached the service";
  issuer->sign_in("acc-2");
  EXPECT_EQ(pending.get().error(), game_name_error("ACCOUNT_CHANGED", 0));
}

TEST_F(Names, UnknownGamesAndMissingBasesAreRefusedFirst) {
  EXPECT_EQ(gamename_call(bases, state, "othergame", kState).error(), game_name_error("INVALID_ARGUMENT", 0));
  std::vector<PinnedBase> apart = bases;
  // The changed entry is not the one for names, yet the call is refused: the bases have to agree
  // with each other.
  apart[1].base = "https://127.0.0.1:1/elsewhere/social";
  EXPECT_EQ(gamename_call(apart, state, "gravewind", kState).error(),
            game_name_error("MODULE_NOT_CONFIGURED", 0));
  std::vector<PinnedBase> no_names(bases.begin(), bases.begin() + 2);
  EXPECT_EQ(gamename_call(no_names, state, "gravewind", kState).error(),
            game_name_error("MODULE_NOT_CONFIGURED", 0));
  // Neither a request nor a ticket was used, so these checks come before a session is sought.
  EXPECT_EQ(fake.requests().size(), 0u);
  EXPECT_EQ(issuer->ticket_count(), 0);
}

}  // namespace
}  // namespace qlm::game_modules
