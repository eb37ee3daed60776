#include <gtest/gtest.h>

#include "flows_harness.hpp"

namespace qlm::qlmid {
namespace {

using fakes::AccountFlowsFake;
using testing::FlowsHarness;

std::optional<platform::SecretText> secret(std::string_view text) { return platform::SecretText(text); }

Proof password_proof(const char* password) {
  return Proof{Proof::Method::Password, platform::SecretText(std::string_view(password))};
}

TEST(PasswordRecovery, ForgotThenResetWithTheKeptRequest) {
  FlowsHarness h;
  h.fake->add_player("p@example.test", "old", "acc-1");
  ASSERT_TRUE(h.client->forgot_password(" p@example.test ", false, "en"));
  EXPECT_EQ(h.solver->calls(), std::vector<std::string>{"solve:password_forgot"});  // always, with the widget
  EXPECT_EQ(h.fake->requests_to("POST", "/v1/auth/password/forgot")[0].body,
            R"({"captcha_token":"captcha-token-1","email":"p@example.test"})");
  ASSERT_TRUE(h.client->forgot_password("p@example.test", false, "en"));  // the second replaces the first

  auto wrong = h.client->reset_password("000000", "new pw ", false, std::nullopt);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().code, "AUTH_RESET_CODE_INVALID");
  auto reset = h.client->reset_password(AccountFlowsFake::good_email_code, "new pw ", false, std::nullopt);
  ASSERT_TRUE(reset) << reset.error().code;
  EXPECT_EQ(*reset, "p@example.test");
  auto bodies = h.fake->requests_to("POST", "/v1/auth/password/reset");
  ASSERT_EQ(bodies.size(), 2u);
  const auto body = nlohmann::json::parse(bodies[1].body);
  EXPECT_EQ(body["reset_request_id"], "ABCDEF01-0000-4000-8000-000000000002");  // upper case kept as sent
  EXPECT_EQ(body["new_password"], "new pw ");
  EXPECT_EQ(body["device_id"], h.client->device_id().device_id);
  EXPECT_TRUE(h.client->device_token_for_email("p@example.test"));
  EXPECT_EQ(h.fake->player("p@example.test")->password, "new pw ");
  EXPECT_EQ(
      h.client->reset_password(AccountFlowsFake::good_email_code, "x", false, std::nullopt).error().code,
      "CLIENT_NO_FLOW");
}

TEST(PasswordRecovery, ResetCodeCheckedFirst) {
  FlowsHarness h;
  for (const char* code : {"12345", "12345a", " 12345", "１２３４５６", ""}) {
    EXPECT_EQ(h.client->reset_password(code, "pw", false, std::nullopt).error().code, "CLIENT_INVALID_INPUT")
        << code;
  }
  EXPECT_EQ(h.client->reset_password("123456", "pw", false, std::nullopt).error().code, "CLIENT_NO_FLOW");
  EXPECT_TRUE(h.fake->requests().empty());
}

TEST(PasswordRecovery, ResetRequestIdShape) {
  struct Case {
    std::string id;
    bool accepted;
  } cases[] = {
      {"0123abcd-ABCD-4000-8000-00000000000f", true},  {"0123abcd-abcd-4000-8000-00000000000", false},
      {"0123abcd0abcd-4000-8000-00000000000f", false}, {"0123abc-dabcd-4000-8000-00000000000f", false},
      {"0123abcg-abcd-4000-8000-00000000000f", false},
  };
  for (const auto& c : cases) {
    FlowsHarness h;
    ASSERT_TRUE(h.client->forgot_password("p@example.test", false, std::nullopt));  // a request kept before
    h.fake->script("POST", "/v1/auth/password/forgot",
                   fakes::FakeReply::json(200, nlohmann::json{{"reset_request_id", c.id}}.dump()));
    auto forgot = h.client->forgot_password("q@example.test", false, std::nullopt);
    EXPECT_EQ(forgot.has_value(), c.accepted) << c.id;
    (void)h.client->reset_password("123456", "pw", false, std::nullopt);
    const auto sent = nlohmann::json::parse(h.fake->requests_to("POST", "/v1/auth/password/reset")[0].body);
    EXPECT_EQ(sent["email"], c.accepted ? "q@example.test" : "p@example.test") << c.id;
  }
}

TEST(PasswordRecovery, ResetWithoutATokenForgetsTheOldOne) {
  FlowsHarness h;
  h.fake->add_player("p@example.test", "old", "acc-1");
  ASSERT_TRUE(h.client->login_with_password("p@example.test", "old", false, std::nullopt));
  ASSERT_TRUE(h.client->device_token_for_email("p@example.test"));
  ASSERT_TRUE(h.client->forgot_password("p@example.test", false, std::nullopt));
  h.fake->script("POST", "/v1/auth/password/reset", fakes::FakeReply::json(204, ""));
  EXPECT_EQ(h.client->reset_password("123456", "pw", false, std::nullopt).value_or(""), "p@example.test");
  EXPECT_FALSE(h.client->device_token_for_email("p@example.test"));
}

TEST(PasswordRecovery, ChangePassword) {
  FlowsHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  // No current password: no captcha, even when asked.
  ASSERT_TRUE(h.client->change_password(secret(""), "new", secret("   "), true));
  EXPECT_TRUE(h.solver->calls().empty());
  EXPECT_EQ(h.fake->requests_to("PUT", "/v1/me/password")[0].body, R"({"new_password":"new"})");

  for (const std::string& code : {std::string("12345"), std::string(33, '1')}) {
    h.fake->clear_requests();
    auto refused = h.client->change_password(secret("old"), "new", secret(code), true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "CLIENT_INVALID_INPUT");
    EXPECT_TRUE(h.fake->requests().empty());  // checked before the captcha and its policy
  }
  EXPECT_TRUE(h.solver->calls().empty());

  h.fake->clear_requests();
  h.fake->set_captcha_policy(nlohmann::json{{"always_required", {"password_change"}}});
  auto changed = h.client->change_password(secret("old "), "new", secret(" 123456 "), false);
  ASSERT_TRUE(changed) << changed.error().code;
  EXPECT_EQ(changed->account.account_id, "acc-1");
  EXPECT_EQ(h.solver->calls(), std::vector<std::string>{"every:password_change"});
  EXPECT_EQ(
      h.fake->requests_to("PUT", "/v1/me/password")[0].body,
      R"({"captcha_token":"captcha-token-1","current_password":"old ","mfa_code":"123456","new_password":"new"})");
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/refresh"), 1u);
}

TEST(PasswordRecovery, ReauthenticationElevatesTheSameSession) {
  FlowsHarness h;
  EXPECT_EQ(h.client->reauthenticate(password_proof("pw"), std::nullopt, false).error().code,
            "CLIENT_NO_SESSION");
  ASSERT_TRUE(h.sign_in("acc-1"));
  EXPECT_EQ(h.client->reauthenticate(password_proof(""), std::nullopt, false).error().code,
            "CLIENT_INVALID_INPUT");
  EXPECT_EQ(
      h.client
          ->reauthenticate(Proof{Proof::Method::EmailCode, platform::SecretText(std::string_view("12345"))},
                           std::nullopt, false)
          .error()
          .code,
      "CLIENT_INVALID_INPUT");
  EXPECT_EQ(h.client->reauthenticate(password_proof("pw"), secret("12"), false).error().code,
            "CLIENT_INVALID_INPUT");
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/reauthenticate"), 0u);

  ASSERT_TRUE(h.client->send_reauth_code("es, en;q=0.5"));
  const auto code_request = h.fake->requests_to("POST", "/v1/auth/reauthenticate/email-code")[0];
  EXPECT_EQ(code_request.header("Accept-Language"), "es, en;q=0.5");
  ASSERT_TRUE(h.client->reauthenticate(
      Proof{Proof::Method::EmailCode, platform::SecretText(std::string_view("246810"))}, secret(" 654321 "),
      false));
  EXPECT_EQ(h.fake->requests_to("POST", "/v1/auth/reauthenticate")[0].body,
            R"({"email_code":"246810","mfa_code":"654321"})");
  // The elevated token is the one the next authorised call carries.
  const std::string elevated = std::string(h.client->ensure_access_token()->reveal());
  ASSERT_TRUE(h.client->change_password(std::nullopt, "new", std::nullopt, false));
  EXPECT_EQ(h.fake->requests_to("PUT", "/v1/me/password")[0].header("Authorization"), "Bearer " + elevated);
}

TEST(PasswordRecovery, ReauthenticationReplyForAnotherSessionIsDropped) {
  FlowsHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  fakes::FakeReply slow = fakes::FakeReply::json(
      200, nlohmann::json{{"access_token", "elevated-token"}, {"expires_in", 300}}.dump());
  // The reply waits long enough for the second sign-in to end first, even on a loaded machine.
  slow.delay = std::chrono::milliseconds(3000);
  h.fake->script("POST", "/v1/auth/reauthenticate", slow);
  AccountResult<void> result;
  std::thread call([&] { result = h.client->reauthenticate(password_proof("pw"), std::nullopt, false); });
  const auto asked_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (h.fake->requests_to("POST", "/v1/auth/reauthenticate").empty() &&
         std::chrono::steady_clock::now() < asked_by)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(h.sign_in("acc-2"));
  call.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "CLIENT_NO_SESSION");
  EXPECT_NE(h.client->ensure_access_token()->reveal(), "elevated-token");

  for (const char* body :
       {R"({"access_token":"t","expires_in":3600.0})", R"({"access_token":"t","expires_in":-1})",
        R"({"access_token":"","expires_in":300})"}) {
    h.fake->script("POST", "/v1/auth/reauthenticate", fakes::FakeReply::json(200, body));
    EXPECT_EQ(h.client->reauthenticate(password_proof("pw"), std::nullopt, false).error().code,
              "CLIENT_BAD_RESPONSE")
        << body;
  }
}

}  // namespace
}  // namespace qlm::qlmid
