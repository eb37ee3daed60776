/*
 * Runs post_module_session against an in-process fake service and checks what goes out and how the
 * reply is judged. A test queues a reply or lets the fake answer by itself, posts a device id with
 * a launch ticket, then compares the token pair or the ModuleError with its code and HTTP status.
 * The last test leaves the network aside and checks that wipe_json_value clears strings in place.
 */
#include <gtest/gtest.h>

#include "fakes/module_service.hpp"
#include "game_modules/session_exchange.hpp"
#include "module_support.hpp"

namespace qlm::game_modules {
namespace {

using fakes::FakeReply;
using fakes::ModuleServiceFake;

struct Exchange : ::testing::Test {
  Exchange() { testing::use_test_authority(); }
  ModuleServiceFake fake;
  // Built from fake, so it has to stay declared after it: members are initialised in declaration
  // order.
  std::string url = fake.news_base() + "/qlm/session";
  nlohmann::json body() { return {{"device_id", "device-1"}, {"launch_ticket", "qlmt_secret"}}; }
  ModuleResult<ModuleTokenPair> answer(FakeReply reply) {
    // The queued reply serves the one post that follows, so a call costs exactly one request and
    // the total can be compared with the number of cases.
    fake.script("POST", ModuleServiceFake::path("/qlm/session"), std::move(reply));
    return post_module_session(url, body());
  }
};

TEST_F(Exchange, SendsTheTicketAndReadsTheTokenPair) {
  auto pair = post_module_session(url, body());
  ASSERT_TRUE(pair) << pair.error().code;
  EXPECT_TRUE(fake.access_token_valid(std::string(pair->access_token.reveal())));
  const auto sent = fake.requests_to("POST", ModuleServiceFake::path("/qlm/session"));
  ASSERT_EQ(sent.size(), 1u);
  // nlohmann::json objects keep their keys sorted, so the dumped bytes are stable and can be
  // compared as text.
  EXPECT_EQ(sent[0].body, R"({"device_id":"device-1","launch_ticket":"qlmt_secret"})");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(sent[0].header("User-Agent"), "QUILLMOR-Launcher/0.0.68");
}

TEST_F(Exchange, EveryOutcomeHasItsCode) {
  // Sixteen characters is the shortest token accepted here; the rows with 15 and 4097 characters
  // sit just outside the range and 4096 just inside.
  const std::string good(16, 'a');
  auto pair_body = [](const std::string& access, const std::string& refresh) {
    return nlohmann::json{{"accessToken", access}, {"refreshToken", refresh}}.dump();
  };
  struct Case {
    const char* name;
    FakeReply reply;
    std::string code;  // "ok" for a pair
    std::uint16_t status;
  };
  FakeReply redirect = FakeReply::json(302, "");
  redirect.headers.emplace_back("Location", fake.news_base() + "/qlm/session");
  // Trailing spaces are still valid JSON, so size alone decides. The pair takes 68 bytes, which
  // leaves 16'316 spaces to reach 16'384.
  const std::string padding_16384 =
      pair_body(good, good) + std::string(16'384 - pair_body(good, good).size(), ' ');
  const Case cases[] = {
      {"pair", FakeReply::json(200, pair_body(good, good)), "ok", 0},
      {"201 pair", FakeReply::json(201, pair_body(good, std::string(4096, 'b'))), "ok", 0},
      {"15-character access token", FakeReply::json(200, pair_body(std::string(15, 'a'), good)),
       "INVALID_RESPONSE", 200},
      {"token with a space", FakeReply::json(200, pair_body("aaaaaaaa aaaaaaaa", good)), "INVALID_RESPONSE",
       200},
      {"4097-character refresh token", FakeReply::json(200, pair_body(good, std::string(4097, 'b'))),
       "INVALID_RESPONSE", 200},
      {"token of the wrong type",
       FakeReply::json(200, R"({"accessToken":12,"refreshToken":"bbbbbbbbbbbbbbbb"})"), "INVALID_RESPONSE",
       200},
      {"missing refresh token", FakeReply::json(200, R"({"accessToken":"aaaaaaaaaaaaaaaa"})"),
       "INVALID_RESPONSE", 200},
      {"not json", FakeReply::json(200, "{truncated"), "INVALID_RESPONSE", 200},
      {"array", FakeReply::json(200, "[]"), "INVALID_RESPONSE", 200},
      {"ineligible 403", FakeReply::json(403, R"({"error":{"code":"QLM_ACCOUNT_INELIGIBLE"}})"),
       "QLM_ACCOUNT_INELIGIBLE", 403},
      {"ineligible 500", FakeReply::json(500, R"({"error":{"code":"QLM_ACCOUNT_INELIGIBLE"}})"),
       "QLM_ACCOUNT_INELIGIBLE", 500},
      {"401", FakeReply::json(401, R"({"error":{"code":"OTHER"}})"), "MODULE_SESSION_UNAVAILABLE", 401},
      {"302 not followed", redirect, "MODULE_SESSION_UNAVAILABLE", 302},
      {"429", FakeReply::json(429, ""), "SERVER_UNAVAILABLE", 429},
      {"503", FakeReply::json(503, R"({"error":null})"), "SERVER_UNAVAILABLE", 503},
      {"16384 bytes are judged", FakeReply::json(200, padding_16384), "ok", 0},
      {"16385 bytes are too many", FakeReply::json(200, padding_16384 + " "), "INVALID_RESPONSE", 200},
  };
  for (const auto& c : cases) {
    auto pair = answer(c.reply);
    if (c.code == "ok") {
      EXPECT_TRUE(pair) << c.name << ": " << (pair ? "" : pair.error().code);
    } else {
      // Stops here on an unexpected pair, since the next line reads the error.
      ASSERT_FALSE(pair) << c.name;
      EXPECT_EQ(pair.error(), (ModuleError{c.code, c.status})) << c.name;
    }
  }
  // The redirect was judged by its status, not followed.
  EXPECT_EQ(fake.count("POST", ModuleServiceFake::path("/qlm/session")), std::size(cases));
}

TEST_F(Exchange, NoAnswerIsServerUnavailable) {
  std::string closed;
  {
    // Destroyed at the closing brace, which leaves an address nobody answers; status 0 stands for
    // no HTTP reply at all.
    ModuleServiceFake gone;
    closed = gone.news_base() + "/qlm/session";
  }
  EXPECT_EQ(post_module_session(closed, body()).error(), (ModuleError{"SERVER_UNAVAILABLE", 0}));
}

TEST(WipeJsonValue, EmptiesEveryStringAndKeepsNames) {
  // Strings are emptied at any depth, also inside arrays, while the number 5 and the keys remain.
  nlohmann::json value = {{"a", "secret"}, {"b", {{"c", {"x", "y"}}, {"d", 5}}}};
  wipe_json_value(value);
  EXPECT_EQ(value, (nlohmann::json{{"a", ""}, {"b", {{"c", {"", ""}}, {"d", 5}}}}));
}

}  // namespace
}  // namespace qlm::game_modules
