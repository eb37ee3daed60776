/*
 * Checks when a sign-in action needs a captcha, from reading the policy document to calling the
 * solver. The client asks the service for the policy, falls back on a cached list if that fails
 * during a cut-over, and combines the answer with the chosen pattern and the solver's state. A
 * step has three outcomes: a token, success without a token, or an error.
 */
#include <gtest/gtest.h>

#include "flows_harness.hpp"

namespace qlm::qlmid {
namespace {

using testing::FlowsHarness;

// The always_required list must be present and hold only strings. The cutover_window flag may be
// left out but must be a boolean if given, unknown members are ignored, and a repeated key spoils
// the whole document even when both values agree.
TEST(CaptchaPolicy, DecodeRules) {
  struct Case {
    const char* body;
    bool readable;
  } cases[] = {
      {R"({"always_required":["login"]})", true},
      {R"({"always_required":[],"cutover_window":true,"note":1})", true},
      {R"({"cutover_window":true})", false},
      {R"({"always_required":"login"})", false},
      {R"({"always_required":["login"],"cutover_window":"yes"})", false},
      {R"({"always_required":[],"always_required":[]})", false},
      {R"({"always_required":[1]})", false},
      {"<html>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_captcha_policy(c.body).has_value(), c.readable) << c.body;
}

TEST(CaptchaPolicy, FetchedOnEveryUseWithTheCutOverFallback) {
  FlowsHarness h;
  auto& client = *h.client;
  EXPECT_FALSE(client.fetch_captcha_policy(CaptchaAction::Login));  // 503, empty cache

  // While the service answers, its list decides for each action separately: login is listed and
  // register is not.
  h.fake->set_captcha_policy(nlohmann::json{{"always_required", {"login"}}});
  EXPECT_TRUE(client.fetch_captcha_policy(CaptchaAction::Login));
  EXPECT_FALSE(client.fetch_captcha_policy(CaptchaAction::Register));
  h.fake->set_captcha_policy(std::nullopt);
  EXPECT_FALSE(client.fetch_captcha_policy(CaptchaAction::Login));  // not a cut-over: not kept

  // A policy marked as a cut-over is kept, so the same outage that gave false above now gives
  // true.
  h.fake->set_captcha_policy(nlohmann::json{{"always_required", {"login"}}, {"cutover_window", true}});
  EXPECT_TRUE(client.fetch_captcha_policy(CaptchaAction::Login));
  h.fake->set_captcha_policy(std::nullopt);
  EXPECT_TRUE(client.fetch_captcha_policy(CaptchaAction::Login));  // the cached cut-over list decides
  // A 200 reply with an unreadable body counts as a failed fetch and also falls back on the cached
  // list.
  h.fake->script("GET", "/v1/captcha/policy", fakes::FakeReply::json(200, "{not json"));
  EXPECT_TRUE(client.fetch_captcha_policy(CaptchaAction::Login));

  // A readable policy outside a cut-over replaces the fallback with nothing, so the next outage
  // cannot bring back the old login entry.
  h.fake->set_captcha_policy(
      nlohmann::json{{"always_required", nlohmann::json::array()}, {"cutover_window", false}});
  EXPECT_FALSE(client.fetch_captcha_policy(CaptchaAction::Login));
  h.fake->set_captcha_policy(std::nullopt);
  EXPECT_FALSE(client.fetch_captcha_policy(CaptchaAction::Login));  // the cache was emptied

  // Names are compared exactly: neither a different case nor a trailing space matches "login".
  h.fake->set_captcha_policy(nlohmann::json{{"always_required", {"LOGIN", "login "}}});
  EXPECT_FALSE(client.fetch_captcha_policy(CaptchaAction::Login));
  // Ten calls made ten requests, including those answered from the cache, so the cache never saves
  // a fetch. None of them carries a bearer token or a language.
  EXPECT_EQ(h.fake->count("GET", "/v1/captcha/policy"), 10u);
  for (const auto& r : h.fake->requests_to("GET", "/v1/captcha/policy")) {
    EXPECT_FALSE(r.header("Authorization"));
    EXPECT_FALSE(r.header("Accept-Language"));
  }
}

// An explicit request calls "solve" under the pattern that otherwise never acts. Under Policy the
// list counts only if the solver follows it; a solver that does not is called whether or not login
// is listed. PolicyWithoutFollowing reads the list regardless, and a disabled solver is not called
// by a pattern alone.
TEST(CaptchaPolicy, StepByPattern) {
  struct Case {
    const char* name;
    CaptchaPattern pattern;
    bool with_captcha;
    bool enabled;
    bool follows;
    bool listed;
    const char* expected_call;  // "" for none
  } cases[] = {
      {"asked: solve", CaptchaPattern::OnRequest, true, true, true, false, "solve"},
      {"on request never by itself", CaptchaPattern::OnRequest, false, true, true, true, ""},
      {"policy, listed", CaptchaPattern::Policy, false, true, true, true, "every"},
      {"policy, not listed", CaptchaPattern::Policy, false, true, true, false, ""},
      {"policy, not following it", CaptchaPattern::Policy, false, true, false, false, "solve"},
      {"policy, disabled", CaptchaPattern::Policy, false, false, false, true, ""},
      {"without following, listed", CaptchaPattern::PolicyWithoutFollowing, false, true, false, true,
       "every"},
      {"without following, not listed", CaptchaPattern::PolicyWithoutFollowing, false, true, false, false,
       ""},
      {"always", CaptchaPattern::Always, false, true, true, false, "solve"},
      {"always, disabled", CaptchaPattern::Always, false, false, false, true, ""},
  };
  for (const auto& c : cases) {
    // A fresh harness for each case keeps the call log and the token numbering from carrying over,
    // which is why the expected token is the first one every time.
    FlowsHarness h;
    h.solver->enabled = c.enabled;
    h.solver->policy = c.follows;
    // Cases that are not listed leave the fake without a policy, so the fetch fails instead of
    // returning an empty list; both mean that no captcha is required.
    if (c.listed) h.fake->set_captcha_policy(nlohmann::json{{"always_required", {"login"}}});
    auto token = h.client->captcha_step(CaptchaAction::Login, c.pattern, c.with_captcha);
    // The outer result reports failure and the inner optional tells whether there is a token, so a
    // skipped captcha is a success holding nothing.
    ASSERT_TRUE(token) << c.name;
    const auto calls = h.solver->calls();
    if (std::string(c.expected_call).empty()) {
      EXPECT_TRUE(calls.empty()) << c.name;
      EXPECT_FALSE(*token) << c.name;
    } else {
      EXPECT_EQ(calls, std::vector<std::string>{std::string(c.expected_call) + ":login"}) << c.name;
      EXPECT_EQ(token->value_or(""), "captcha-token-1") << c.name;
    }
  }
}

// With no solver at all, a pattern that would want a captcha gives way and the step succeeds
// without a token, even though login is listed. Only an explicit request fails, since the caller
// asked for something that cannot be delivered.
TEST(CaptchaPolicy, UnavailableSolverFailsOnlyWhenAsked) {
  auto fake = std::make_unique<fakes::AccountFlowsFake>();
  auto client = testing::make_flows_client(fake->base_url(), platform::make_memory_store(), nullptr);
  fake->set_captcha_policy(nlohmann::json{{"always_required", {"login", "register"}}});
  for (auto pattern : {CaptchaPattern::Policy, CaptchaPattern::PolicyWithoutFollowing, CaptchaPattern::Always,
                       CaptchaPattern::OnRequest}) {
    auto none = client->captcha_step(CaptchaAction::Login, pattern, false);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    auto asked = client->captcha_step(CaptchaAction::Login, pattern, true);
    ASSERT_FALSE(asked);
    EXPECT_EQ(serialize_account_error(asked.error()).dump(), R"({"code":"CLIENT_CAPTCHA_UNAVAILABLE"})");
  }
  EXPECT_EQ(fake->count("GET", "/v1/captcha/policy"), 0u);  // the policy is not even fetched
}

}  // namespace
}  // namespace qlm::qlmid
