/*
 * Checks what the client sends when it asks for service access tokens and launch tickets, and
 * which replies it accepts. The token decoder is first fed hand-made replies, then the request is
 * run through a session before and after sign-in. The ticket tests sign in first and talk to a
 * fake service that records requests and can be given scripted replies. Error codes tell the
 * refusals apart, and the count of recorded requests shows whether a refusal came before or after
 * sending.
 */
#include <gtest/gtest.h>

#include "flows_harness.hpp"
#include "qlmid/token_shape.hpp"

namespace qlm::qlmid {
namespace {

using testing::FlowsHarness;

AccountResponse reply(std::uint16_t status, nlohmann::json body) {
  return {status, std::nullopt, body.dump()};
}

// A reply that passes the decoder for the service "pay". It is built anew on each call, so a case
// can change one field without affecting the next.
nlohmann::json token_body() {
  return {{"access_token", "aaa.bbb.ccc"}, {"token_type", "Bearer"}, {"expires_in", 300}, {"service", "pay"}};
}

TEST(ServiceAccessToken, DecodeChecks) {
  struct Case {
    const char* name;
    std::uint16_t status;
    std::string body;
    std::string expected;  // the code, or "ok"
  };
  // Replaces or adds one field of the well-formed body. The value keeps its JSON type, so 60 and
  // "60" give different bodies, and 120.0 is written with its fraction and is not read back as an
  // integer.
  auto with = [](const char* key, nlohmann::json value) {
    auto body = token_body();
    body[key] = std::move(value);
    return body.dump();
  };
  // 4094 + 4 gives 4098 characters in three non-empty parts, so the length alone is wrong.
  // Dropping two leading characters with substr(2) gives 4096, which passes.
  const std::string long_token = std::string(4094, 'a') + ".b.c";
  // A lifetime must be a whole number from 60 to 300: the 300 of token_body() passes, 59 and 301
  // do not. The repeated key is written as raw text because a nlohmann::json object holds a key
  // once; it is refused even though both values agree. The array form is read by position, in the
  // order access_token, token_type, expires_in, service, so three values are one too few.
  const Case cases[] = {
      {"201 well formed", 201, token_body().dump(), "ok"},
      {"200 is not the creation status", 200, token_body().dump(), "CLIENT_BAD_RESPONSE"},
      {"202 likewise", 202, token_body().dump(), "CLIENT_BAD_RESPONSE"},
      {"service error passes", 403, R"({"code":"AUTH_CONSENT_REQUIRED"})", "AUTH_CONSENT_REQUIRED"},
      {"lifetime 60", 201, with("expires_in", 60), "ok"},
      {"lifetime 59", 201, with("expires_in", 59), "CLIENT_BAD_RESPONSE"},
      {"lifetime 301", 201, with("expires_in", 301), "CLIENT_BAD_RESPONSE"},
      {"lifetime fractional", 201, with("expires_in", 120.0), "CLIENT_BAD_RESPONSE"},
      {"lifetime negative", 201, with("expires_in", -100), "CLIENT_BAD_RESPONSE"},
      {"type in lower case", 201, with("token_type", "bearer"), "CLIENT_BAD_RESPONSE"},
      {"another service", 201, with("service", "payx"), "CLIENT_BAD_RESPONSE"},
      {"two parts", 201, with("access_token", "aaa.bbb"), "CLIENT_BAD_RESPONSE"},
      {"four parts", 201, with("access_token", "a.b.c.d"), "CLIENT_BAD_RESPONSE"},
      {"empty middle part", 201, with("access_token", "a..c"), "CLIENT_BAD_RESPONSE"},
      {"padding character", 201, with("access_token", "a.b.c="), "CLIENT_BAD_RESPONSE"},
      {"4098 characters", 201, with("access_token", long_token), "CLIENT_BAD_RESPONSE"},
      {"4096 characters", 201, with("access_token", long_token.substr(2)), "ok"},
      {"missing service", 201, R"({"access_token":"a.b.c","token_type":"Bearer","expires_in":60})",
       "CLIENT_BAD_RESPONSE"},
      {"key twice", 201,
       R"({"access_token":"a.b.c","token_type":"Bearer","expires_in":60,"service":"pay","service":"pay"})",
       "CLIENT_BAD_RESPONSE"},
      {"unknown key ignored", 201, with("scope", "x"), "ok"},
      {"lifetime as text", 201, with("expires_in", "60"), "CLIENT_BAD_RESPONSE"},
      {"the array form of its four values", 201, R"(["a.b.c","Bearer",60,"pay"])", "ok"},
      {"an array form of three", 201, R"(["a.b.c","Bearer",60])", "CLIENT_BAD_RESPONSE"},
  };
  for (const auto& c : cases) {
    auto token = decode_service_access_token({c.status, std::nullopt, c.body}, "pay");
    // Success and failure are folded into one string, so a single comparison covers both and a
    // mismatch prints the code that came instead.
    EXPECT_EQ(token ? std::string("ok") : token.error().code, c.expected) << c.name;
  }
  auto token = decode_service_access_token(reply(201, token_body()), "pay");
  ASSERT_TRUE(token);
  // The table sees only "ok", so the decoded values themselves are checked here.
  EXPECT_EQ(token->access_token.reveal(), "aaa.bbb.ccc");
  EXPECT_EQ(token->expires_in, 300u);
}

TEST(ServiceAccessToken, ThroughTheSignedInSession) {
  FlowsHarness h;
  // Works on the harness's own client, so the later h.sign_in() takes effect here without building
  // the object again.
  QlmId state(h.client);
  auto signed_out = state.service_access_token("pay");
  ASSERT_FALSE(signed_out);
  EXPECT_EQ(signed_out.error().code, "CLIENT_NO_SESSION");
  // The missing session is noticed locally; nothing reaches the service.
  EXPECT_EQ(h.fake->count("POST", "/v1/service-access-tokens"), 0u);

  ASSERT_TRUE(h.sign_in("acc-1"));
  auto token = state.service_access_token("pay");
  ASSERT_TRUE(token) << token.error().code;
  EXPECT_EQ(token->expires_in, 300u);
  auto sent = h.fake->requests_to("POST", "/v1/service-access-tokens");
  // Exactly one request in the whole test, so the signed-out attempt is not among them.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"service":"pay"})");
  EXPECT_TRUE(sent[0].header("Authorization")->starts_with("Bearer acc_"));
}

TEST(LaunchTicket, ChecksItsArgumentsBeforeSending) {
  FlowsHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  // Each row departs from an accepted request in one argument, so a refusal points to that
  // argument. Game ids are lower case, start with a letter and take no underscore; the last row
  // has 26 + 7 = 33 characters, one over the limit.
  struct Case {
    const char* game;
    const char* platform;
    const char* purpose;
  } refused[] = {
      {"g", "windows", "play"},           {"1game", "windows", "play"},
      {"-game", "windows", "play"},       {"Gravewind", "windows", "play"},
      {"grave_wind", "windows", "play"},  {"gravewind", "Windows", "play"},
      {"gravewind", "android", "play"},   {"gravewind", "windows", "Play"},
      {"gravewind", "windows", "launch"}, {"abcdefghijklmnopqrstuvwxyz0123456", "windows", "play"},
  };
  for (const auto& c : refused) {
    auto ticket = h.client->create_launch_ticket(c.game, c.platform, false, c.purpose);
    ASSERT_FALSE(ticket) << c.game;
    EXPECT_EQ(ticket.error().code, "CLIENT_INVALID_INPUT") << c.game << " " << c.platform << " " << c.purpose;
  }
  // CLIENT_INVALID_INPUT alone would not show where the refusal came from; the zero count proves
  // that the checks run before sending.
  EXPECT_EQ(h.fake->count("POST", "/v1/launch-tickets"), 0u);
  // Both ends of the accepted length: 2 characters, and 26 + 6 = 32.
  EXPECT_TRUE(is_ticket_game_id("ab"));
  EXPECT_TRUE(is_ticket_game_id("abcdefghijklmnopqrstuvwxyz012345"));
}

TEST(LaunchTicket, IssuedForThisDeviceAndPurpose) {
  FlowsHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  const std::string device = h.client->device_id().device_id;
  // The client compares the device id in the reply with its own, so the fake has to answer with
  // this client's id or a good ticket would be refused.
  h.fake->set_ticket_device_id(device);

  auto play = h.client->create_launch_ticket("gravewind", "windows", true, "play");
  ASSERT_TRUE(play) << play.error().code;
  EXPECT_TRUE(is_prefixed_token(play->ticket.reveal(), token_prefix::launch_ticket));
  EXPECT_EQ(play->device_id, device);
  auto module = h.client->create_launch_ticket("gravewind", "windows", false, "module");
  ASSERT_TRUE(module);
  auto sent = h.fake->requests_to("POST", "/v1/launch-tickets");
  ASSERT_EQ(sent.size(), 2u);
  // nlohmann::json writes object keys in alphabetical order, which makes the exact text
  // comparable. create_game_account appears only when the argument is true; the second request
  // passes false and leaves the key out.
  EXPECT_EQ(sent[0].body,
            R"({"create_game_account":true,"game_id":"gravewind","platform":"windows","purpose":"play"})");
  EXPECT_EQ(sent[1].body, R"({"game_id":"gravewind","platform":"windows","purpose":"module"})");

  // The device id in upper case is not of the device-id form, though it names this device.
  std::string upper = device;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  h.fake->set_ticket_device_id(upper);
  EXPECT_FALSE(
      h.client->create_launch_ticket("gravewind", "windows", false, "play"));  // not the device-id form
}

TEST(LaunchTicket, RefusesRepliesThatAreNotTheTicketAskedFor) {
  FlowsHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  const std::string device = h.client->device_id().device_id;
  const std::string ticket = fakes::random_service_token("qlmt_");
  std::string other_device = device;
  // Changes one character and keeps the length, so the id is certain to differ from this device's
  // without being cut short.
  other_device[0] = other_device[0] == 'a' ? 'b' : 'a';
  // Each reply answers the same request, a "play" ticket for this device. Purpose and device id
  // must both echo that request, and a missing or null purpose counts as a mismatch. Service
  // errors keep their own code. Status 200 is accepted here, unlike for service access tokens, and
  // unknown keys are ignored.
  struct Case {
    const char* name;
    int status;
    nlohmann::json body;
    const char* code;
  } cases[] = {
      {"purpose of another kind",
       201,
       {{"ticket", ticket}, {"device_id", device}, {"purpose", "module"}},
       "CLIENT_BAD_RESPONSE"},
      {"purpose missing", 201, {{"ticket", ticket}, {"device_id", device}}, "CLIENT_BAD_RESPONSE"},
      {"purpose null",
       201,
       {{"ticket", ticket}, {"device_id", device}, {"purpose", nullptr}},
       "CLIENT_BAD_RESPONSE"},
      {"another device",
       201,
       {{"ticket", ticket}, {"device_id", other_device}, {"purpose", "play"}},
       "CLIENT_BAD_RESPONSE"},
      {"device id cut short",
       201,
       {{"ticket", ticket}, {"device_id", device.substr(1)}, {"purpose", "play"}},
       "CLIENT_BAD_RESPONSE"},
      {"ticket of another kind",
       201,
       {{"ticket", fakes::random_service_token("qlmd_")}, {"device_id", device}, {"purpose", "play"}},
       "CLIENT_BAD_RESPONSE"},
      {"ticket one short",
       201,
       {{"ticket", ticket.substr(1)}, {"device_id", device}, {"purpose", "play"}},
       "CLIENT_BAD_RESPONSE"},
      {"consent refusal passes", 403, {{"code", "AUTH_CONSENT_REQUIRED"}}, "AUTH_CONSENT_REQUIRED"},
      {"link required passes",
       409,
       {{"code", "LINK_REQUIRED"}, {"details", {{"reason", "existing_account_chosen"}}}},
       "LINK_REQUIRED"},
      {"well formed",
       200,
       {{"ticket", ticket}, {"device_id", device}, {"purpose", "play"}, {"extra", 1}},
       "ok"},
  };
  for (const auto& c : cases) {
    // Scripted just before the call, so that each reply meets its own request.
    h.fake->script("POST", "/v1/launch-tickets", fakes::FakeReply::json(c.status, c.body.dump()));
    auto result = h.client->create_launch_ticket("gravewind", "windows", false, "play");
    EXPECT_EQ(result ? std::string("ok") : result.error().code, c.code) << c.name;
  }
}

// A choice is stored as account id, a bar, then game id, and matches only as a whole.
// "acc-2|other" does not answer for acc-1, and an account id that already ends in a bar does not
// match "acc-1|gravewind".
TEST(LaunchTicket, RememberedNewAccountChoices) {
  const std::set<std::string> choices{"acc-1|gravewind", "acc-2|other"};
  EXPECT_TRUE(lookup_account_game_key(choices, "acc-1", "gravewind"));
  EXPECT_FALSE(lookup_account_game_key(choices, "acc-1", "other"));
  EXPECT_FALSE(lookup_account_game_key(choices, "acc-1|", "gravewind"));
  EXPECT_FALSE(lookup_account_game_key({}, "acc-1", "gravewind"));
}

}  // namespace
}  // namespace qlm::qlmid
