#include <gtest/gtest.h>

#include <thread>

#include "flows_harness.hpp"

namespace qlm::qlmid {
namespace {

using fakes::AccountFlowsFake;
using testing::FlowsHarness;

const ConsentInput consent{"2026-12-11", "2026-12-11"};

TEST(PasswordSignIn, BodyAsSentAndSessionAdopted) {
  FlowsHarness h;
  h.fake->add_player("Player@Example.test", "secret ", "acc-1");
  auto result = h.client->login_with_password("  Player@Example.test\t", "secret ", false, "es, en;q=0.5");
  ASSERT_TRUE(result) << result.error().code;
  EXPECT_EQ(auth_result_json(*result)["session"]["account"]["accountId"], "acc-1");
  auto sent = h.fake->requests_to("POST", "/v1/auth/login");
  ASSERT_EQ(sent.size(), 1u);
  const auto device = h.client->device_info();
  EXPECT_EQ(sent[0].body,
            R"({"device":)" + device.dump() + R"(,"email":"Player@Example.test","password":"secret "})");
  EXPECT_EQ(sent[0].header("Accept-Language"), "es, en;q=0.5");
  EXPECT_FALSE(sent[0].header("Authorization"));
}

TEST(PasswordSignIn, DeviceTokenOnlyWhenPersistedAndWellShaped) {
  FlowsHarness h;
  h.fake->add_player("p@example.test", "pw", "acc-1");
  // The first sign-in stores the device token the service issued.
  ASSERT_TRUE(h.client->login_with_password("p@example.test", "pw", false, std::nullopt));
  h.client->logout();
  ASSERT_TRUE(h.client->login_with_password(" p@example.test ", "pw", false, std::nullopt));
  auto sent = h.fake->requests_to("POST", "/v1/auth/login");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(nlohmann::json::parse(sent[0].body).contains("device_token"));
  EXPECT_TRUE(nlohmann::json::parse(sent[1].body)["device_token"].get<std::string>().starts_with("qlmd_"));

  // A store that cannot keep the device id: never a device token.
  FlowsHarness unsaved;
  unsaved.credentials->fail_save = true;
  unsaved.fake->add_player("p@example.test", "pw", "acc-1");
  ASSERT_TRUE(unsaved.client->login_with_password("p@example.test", "pw", false, std::nullopt));
  ASSERT_TRUE(unsaved.client->login_with_password("p@example.test", "pw", false, std::nullopt));
  for (const auto& r : unsaved.fake->requests_to("POST", "/v1/auth/login")) {
    EXPECT_FALSE(nlohmann::json::parse(r.body).contains("device_token"));
  }
}

TEST(PasswordSignIn, CaptchaByPolicyAndOnRequest) {
  FlowsHarness h;
  h.fake->add_player("p@example.test", "pw", "acc-1");
  h.fake->set_captcha_policy(nlohmann::json{{"always_required", {"login"}}});
  ASSERT_TRUE(h.client->login_with_password("p@example.test", "pw", false, std::nullopt));
  EXPECT_EQ(h.solver->calls(), std::vector<std::string>{"every:login"});
  EXPECT_EQ(h.only_body("POST", "/v1/auth/login")["captcha_token"], "captcha-token-1");

  // A registration under the same policy runs none.
  ASSERT_TRUE(h.client->register_account("new@example.test", "pw", consent, "en", false, std::nullopt));
  EXPECT_FALSE(h.only_body("POST", "/v1/auth/register").contains("captcha_token"));

  // A failed captcha ends the call before anything is sent.
  h.solver->failure = account_error_from_message("CLIENT_CAPTCHA_TIMEOUT");
  h.fake->clear_requests();
  auto timed_out = h.client->login_with_password("p@example.test", "pw", true, std::nullopt);
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().code, "CLIENT_CAPTCHA_TIMEOUT");
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/login"), 0u);
}

// The password held for the e-mail code has a deadline: then the pending verification ends and
// the password is wiped, whether or not anything reads it meanwhile.
TEST(PasswordSignIn, APendingVerificationEndsAtItsDeadline) {
  FlowsHarness h;
  // Margins of half a second around each deadline, so a loaded machine's pauses cannot move a
  // check to the deadline's other side.
  h.client->set_pending_verification_lifetime(std::chrono::milliseconds(1500));
  h.fake->add_player("late@example.test", "pw 1", "acc-7", false);
  ASSERT_EQ(h.client->login_with_password("late@example.test", "pw 1", false, std::nullopt).error().code,
            "AUTH_EMAIL_UNVERIFIED");
  EXPECT_EQ(h.client->pending_email(), "late@example.test");
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  EXPECT_FALSE(h.client->pending_email());
  EXPECT_EQ(h.client->verify_email_code(AccountFlowsFake::good_email_code, false, std::nullopt).error().code,
            "CLIENT_NO_FLOW");
  EXPECT_EQ(h.client->resend_email_code(false, std::nullopt).error().code, "CLIENT_NO_FLOW");
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/email/verify"), 0u);

  // A registration's verification has the same deadline; a newer one replaces it with its own.
  ASSERT_TRUE(h.client->register_account("new@example.test", "pw 2", ConsentInput{"t", "p"}, "en", false,
                                         std::nullopt));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_TRUE(h.client->register_account("newer@example.test", "pw 3", ConsentInput{"t", "p"}, "en", false,
                                         std::nullopt));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(h.client->pending_email(), "newer@example.test");  // past the first deadline only
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(h.client->pending_email());
}

TEST(PasswordSignIn, UnverifiedAddressKeepsTheCredentialsForTheCode) {
  FlowsHarness h;
  h.fake->add_player("late@example.test", "pw 1", "acc-7", false);
  auto refused = h.client->login_with_password(" late@example.test ", "pw 1", false, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(serialize_account_error(refused.error()).dump(),
            R"({"code":"AUTH_EMAIL_UNVERIFIED","status":403})");
  EXPECT_EQ(h.client->pending_email(), "late@example.test");

  // Another refusal leaves the pending verification alone.
  EXPECT_EQ(h.client->login_with_password("late@example.test", "wrong", false, std::nullopt).error().code,
            "AUTH_INVALID_CREDENTIALS");
  EXPECT_EQ(h.client->pending_email(), "late@example.test");

  auto wrong = h.client->verify_email_code("000000", false, std::nullopt);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().code, "AUTH_EMAIL_CODE_INVALID");
  ASSERT_TRUE(h.client->resend_email_code(false, std::nullopt));
  EXPECT_EQ(h.only_body("POST", "/v1/auth/email/resend").dump(), R"({"email":"late@example.test"})");
  EXPECT_EQ(h.client->pending_email(), "late@example.test");

  auto verified = h.client->verify_email_code(AccountFlowsFake::good_email_code, false, std::nullopt);
  ASSERT_TRUE(verified) << verified.error().code;
  EXPECT_EQ(h.client->current_account_id(), "acc-7");
  EXPECT_FALSE(h.client->pending_email());
  auto bodies = h.fake->requests_to("POST", "/v1/auth/email/verify");
  ASSERT_EQ(bodies.size(), 2u);
  const auto body = nlohmann::json::parse(bodies[1].body);
  EXPECT_EQ(body["password"], "pw 1");
  EXPECT_EQ(body["email"], "late@example.test");
  EXPECT_FALSE(body.contains("device_token"));
  EXPECT_TRUE(body["device"].is_object());
  EXPECT_TRUE(h.solver->calls().empty());  // on request only
}

TEST(PasswordSignIn, EmailCodeRules) {
  FlowsHarness h;
  for (const char* code : {"12345", "1234567", "12345a", " 123456", "123456 ", "１２３４５６"}) {
    auto result = h.client->verify_email_code(code, false, std::nullopt);
    ASSERT_FALSE(result) << code;
    EXPECT_EQ(result.error().code, "CLIENT_INVALID_INPUT") << code;
  }
  EXPECT_EQ(h.client->verify_email_code("123456", false, std::nullopt).error().code, "CLIENT_NO_FLOW");
  EXPECT_EQ(h.client->resend_email_code(false, std::nullopt).error().code, "CLIENT_NO_FLOW");
  EXPECT_TRUE(h.fake->requests().empty());
}

TEST(PasswordSignIn, RegistrationWithAndWithoutLocale) {
  struct Case {
    const char* locale;
    bool sent;
  } cases[] = {{"pt-BR", true}, {"en", true}, {"es", true}, {"fr", false}, {"pt-br", false}, {"", false}};
  for (const auto& c : cases) {
    FlowsHarness h;
    auto result =
        h.client->register_account(" new@example.test ", " pw ", consent, c.locale, false, std::nullopt);
    ASSERT_TRUE(result) << c.locale;
    EXPECT_EQ(auth_result_json(*result).dump(), R"({"type":"verificationPending"})");
    std::string expected =
        R"({"consent":{"age_confirmed":true,"privacy_version":"2026-12-11","terms_version":"2026-12-11"},)"
        R"("email":"new@example.test",)";
    if (c.sent) expected += std::string(R"("locale":")") + c.locale + R"(",)";
    expected += R"("password":" pw "})";
    EXPECT_EQ(h.fake->requests_to("POST", "/v1/auth/register")[0].body, expected) << c.locale;
    EXPECT_EQ(h.client->pending_email(), "new@example.test");
  }
}

TEST(PasswordSignIn, RegistrationRepliesAndRefusals) {
  FlowsHarness h;
  h.fake->script("POST", "/v1/auth/register", fakes::FakeReply::json(200, "not json"));
  EXPECT_TRUE(h.client->register_account("a@example.test", "pw", consent, "en", false, std::nullopt));
  h.fake->script("POST", "/v1/auth/register", fakes::FakeReply::json(204, ""));
  EXPECT_TRUE(h.client->register_account("b@example.test", "pw", consent, "en", false, std::nullopt));
  EXPECT_EQ(h.client->pending_email(), "b@example.test");
  h.fake->script("POST", "/v1/auth/register", fakes::FakeReply::json(409, R"({"code":"AUTH_EMAIL_TAKEN"})"));
  auto taken = h.client->register_account("b@example.test", "pw", consent, "en", false, std::nullopt);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().code, "AUTH_EMAIL_TAKEN");
  EXPECT_EQ(h.client->pending_email(), "b@example.test");
}

TEST(PasswordSignIn, ConsentInputForms) {
  struct Case {
    const char* json;
    bool accepted;
  } cases[] = {
      {R"({"termsVersion":"2026-12-11","privacyVersion":"2026-12-11"})", true},
      {R"(["2026-12-11","2026-12-11"])", true},
      {R"({"termsVersion":"t","privacyVersion":"p","extra":1})", true},
      {R"({"termsVersion":"","privacyVersion":""})", true},
      {R"({"termsVersion":"t"})", false},
      {R"(["t"])", false},
      {R"(["t","p","x"])", false},
      {R"(5)", false},
      {R"({"termsVersion":1,"privacyVersion":"p"})", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_consent_input(nlohmann::json::parse(c.json)).has_value(), c.accepted) << c.json;
  }
}

TEST(PasswordSignIn, SecondFactor) {
  FlowsHarness h;
  h.fake->add_player("p@example.test", "pw", "acc-1", true, {"totp", "recovery_code", "sms"});
  auto challenge = h.client->login_with_password("p@example.test", "pw", false, std::nullopt);
  ASSERT_TRUE(challenge);
  EXPECT_EQ(auth_result_json(*challenge).dump(),
            R"({"type":"mfaRequired","methods":["totp","recovery_code"]})");

  for (auto [method, code] :
       std::vector<std::pair<std::string, std::string>>{{"TOTP", "123456"},
                                                        {"sms", "123456"},
                                                        {"totp", "12345"},
                                                        {"totp", " 12345 "},
                                                        {"totp", std::string(33, '1')}}) {
    EXPECT_EQ(h.client->verify_mfa(method, code).error().code, "CLIENT_INVALID_INPUT") << method << code;
  }
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/mfa/verify"), 0u);

  // A wrong code keeps the challenge; 32 bytes pass the length rule.
  EXPECT_EQ(h.client->verify_mfa("recovery_code", std::string(32, '9')).error().code,
            "AUTH_MFA_CODE_INVALID");
  auto signed_in = h.client->verify_mfa("totp", " 123456\n");
  ASSERT_TRUE(signed_in) << signed_in.error().code;
  EXPECT_EQ(h.client->current_account_id(), "acc-1");
  auto bodies = h.fake->requests_to("POST", "/v1/auth/mfa/verify");
  ASSERT_EQ(bodies.size(), 2u);
  const auto body = nlohmann::json::parse(bodies[1].body);
  EXPECT_EQ(body["code"], "123456");
  EXPECT_EQ(body["method"], "totp");
  EXPECT_TRUE(body["mfa_token"].get<std::string>().starts_with("qlmm_"));
  EXPECT_FALSE(bodies[1].header("Accept-Language"));
  EXPECT_EQ(h.client->verify_mfa("totp", "123456").error().code, "CLIENT_NO_FLOW");
}

TEST(PasswordSignIn, OtherRefusalsEndOnlyTheChallengeThatWasAnswered) {
  FlowsHarness h;
  h.fake->add_player("p@example.test", "pw", "acc-1", true, {"totp"});
  ASSERT_TRUE(h.client->login_with_password("p@example.test", "pw", false, std::nullopt));
  h.fake->script("POST", "/v1/auth/mfa/verify", fakes::FakeReply::json(429, R"({"code":"RATE_LIMITED"})"));
  EXPECT_EQ(h.client->verify_mfa("totp", "123456").error().code, "RATE_LIMITED");
  EXPECT_EQ(h.client->verify_mfa("totp", "123456").error().code, "CLIENT_NO_FLOW");

  // A newer challenge that arrives while the older one is refused survives the refusal.
  ASSERT_TRUE(h.client->login_with_password("p@example.test", "pw", false, std::nullopt));
  fakes::FakeReply slow = fakes::FakeReply::json(429, R"({"code":"RATE_LIMITED"})");
  slow.delay = std::chrono::milliseconds(400);
  h.fake->script("POST", "/v1/auth/mfa/verify", slow);
  std::thread refused([&] { (void)h.client->verify_mfa("totp", "123456"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ASSERT_TRUE(h.client->login_with_password("p@example.test", "pw", false, std::nullopt));
  refused.join();
  auto verified = h.client->verify_mfa("totp", "123456");
  ASSERT_TRUE(verified) << verified.error().code;
}

}  // namespace
}  // namespace qlm::qlmid
