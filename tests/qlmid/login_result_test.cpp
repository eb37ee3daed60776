#include <gtest/gtest.h>

#include "flows_harness.hpp"
#include "qlmid/token_shape.hpp"

namespace qlm::qlmid {
namespace {

using testing::FlowsHarness;

AccountResult<LoginResult> decode(const std::string& body) {
  return decode_login_result(AccountResponse{200, std::nullopt, body});
}

TEST(LoginResult, TypeAndChallengeRules) {
  const std::string token = fakes::random_service_token("qlmm_");
  const std::string t = "\"" + token + "\"";
  struct Case {
    const char* name;
    std::string body;
    bool valid;
  } cases[] = {
      {"no methods", R"({"type":"mfa_required","mfa_token":)" + t + R"(,"expires_in":300})", true},
      {"type last, extra key",
       R"({"mfa_token":)" + t + R"(,"expires_in":300,"email_masked":"a***","type":"mfa_required"})", true},
      {"type in capitals", R"({"type":"MFA_REQUIRED","mfa_token":)" + t + R"(,"expires_in":300})", false},
      {"type a number", R"({"type":1,"mfa_token":)" + t + R"(,"expires_in":300})", false},
      {"no type", R"({"mfa_token":)" + t + R"(,"expires_in":300})", false},
      {"type twice",
       R"({"type":"mfa_required","type":"mfa_required","mfa_token":)" + t + R"(,"expires_in":300})", false},
      {"fractional lifetime", R"({"type":"mfa_required","mfa_token":)" + t + R"(,"expires_in":1.5})", false},
      {"lifetime 300.0", R"({"type":"mfa_required","mfa_token":)" + t + R"(,"expires_in":300.0})", false},
      {"negative lifetime", R"({"type":"mfa_required","mfa_token":)" + t + R"(,"expires_in":-1})", false},
      {"lifetime as text", R"({"type":"mfa_required","mfa_token":)" + t + R"(,"expires_in":"300"})", false},
      {"methods null", R"({"type":"mfa_required","mfa_token":)" + t + R"(,"expires_in":300,"methods":null})",
       false},
      {"no token", R"({"type":"mfa_required","expires_in":300})", false},
      {"largest lifetime",
       R"({"type":"mfa_required","mfa_token":)" + t + R"(,"expires_in":18446744073709551615})", true},
      {"array form", R"(["mfa_required"])", false},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.body).has_value(), c.valid) << c.name;
  auto session = fakes::AccountServiceFake().issue_session("acc-1");
  session["type"] = "session";
  auto read = decode(session.dump());
  ASSERT_TRUE(read);
  EXPECT_TRUE(std::holds_alternative<SessionResponse>(*read));
}

TEST(LoginResult, ChallengeKeptWithKnownMethods) {
  FlowsHarness h;
  const std::string token = fakes::random_service_token("qlmm_");
  MfaChallenge challenge{platform::SecretText(token), {"totp", "sms", "recovery_code", "TOTP", "totp"}, 300};
  auto result = h.client->take_login_result(std::move(challenge));
  ASSERT_TRUE(result);
  EXPECT_EQ(auth_result_json(*result).dump(),
            R"({"type":"mfaRequired","methods":["totp","recovery_code","totp"]})");
}

TEST(LoginResult, BadTokenKeepsTheOlderChallenge) {
  FlowsHarness h;
  h.fake->add_player("p@example.test", "pw", "acc-1", true, {"totp"});
  ASSERT_TRUE(h.client->login_with_password("p@example.test", "pw", false, std::nullopt));
  const std::string good = fakes::random_service_token("qlmm_");
  for (const std::string& bad : {good.substr(1), good + "A", fakes::random_service_token("qlmd_"),
                                 good.substr(0, 47) + "+", good.substr(0, 20) + "/" + good.substr(21)}) {
    auto taken = h.client->take_login_result(MfaChallenge{platform::SecretText(bad), {}, 300});
    ASSERT_FALSE(taken) << bad;
    EXPECT_EQ(serialize_account_error(taken.error()).dump(), R"({"code":"CLIENT_BAD_RESPONSE"})");
  }
  auto verified = h.client->verify_mfa("totp", fakes::AccountFlowsFake::good_mfa_code);
  ASSERT_TRUE(verified) << verified.error().code;
  EXPECT_EQ(h.client->current_account_id(), "acc-1");
}

TEST(LoginResult, ExpiredAndEndlessChallenges) {
  FlowsHarness h;
  ASSERT_TRUE(h.client->take_login_result(
      MfaChallenge{platform::SecretText(fakes::random_service_token("qlmm_")), {"totp"}, 0}));
  auto expired = h.client->verify_mfa("totp", "123456");
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error().code, "CLIENT_NO_FLOW");
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/mfa/verify"), 0u);

  // The largest lifetime the wire allows is stored without overflowing the clock.
  ASSERT_TRUE(h.client->take_login_result(
      MfaChallenge{platform::SecretText(fakes::random_service_token("qlmm_")), {"totp"}, UINT64_MAX}));
  auto sent = h.client->verify_mfa("totp", "123456");
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().code, "AUTH_MFA_TOKEN_INVALID");  // reached the service
}

TEST(LoginResult, SessionEndsAWaitingChallenge) {
  FlowsHarness h;
  ASSERT_TRUE(h.client->take_login_result(
      MfaChallenge{platform::SecretText(fakes::random_service_token("qlmm_")), {"totp"}, 300}));
  auto session = testing::session_from(h.fake->issue_session("acc-2"));
  auto result = h.client->take_login_result(std::move(session));
  ASSERT_TRUE(result);
  auto json = auth_result_json(*result);
  EXPECT_EQ(json["type"], "session");
  EXPECT_EQ(json["session"]["account"]["accountId"], "acc-2");
  EXPECT_EQ(h.client->verify_mfa("totp", "123456").error().code, "CLIENT_NO_FLOW");
}

}  // namespace
}  // namespace qlm::qlmid
