// The account commands' replies and the captcha event as the page receives them, byte for byte:
// keys in each record's declared order, compact.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "account_app.hpp"
#include "commands/app_captcha_host.hpp"

namespace qlm::commands {
namespace {

using fw::Json;
using testing::AccountCommandsApp;
constexpr const char* kEmail = "ada@example.test";

// Used twice: nested under "session" in the sign-in reply, and alone as the whole reply of
// qlmid_session. It is compared as text, so a moved key or an added space fails the test.
const std::string kAccountView =
    R"({"account":{"accountId":"acc-ada","email":"ada@example.test","emailVerified":true,)"
    R"("emailVerifiedVia":"email_code","displayName":"Player acc-ada","displayNameAssigned":false,)"
    R"("displayNameChangeAvailableAt":null,"locale":"en","mfaEnabled":false,"hasPassword":true,)"
    R"("pendingEmail":null,"identities":["google"],"createdAt":"2026-01-01T00:00:00Z"},"restrictions":[]})";

TEST(ReplyBytes, SignInResultsAndTheAccountViewKeepTheirOrder) {
  AccountCommandsApp app;
  // The two methods given here make the password alone answer mfaRequired, listing them in this
  // same order.
  app.fake->add_player(kEmail, "pw-1", "acc-ada", true, {"totp", "recovery_code"});
  EXPECT_EQ(app.call_raw("qlmid_login", {{"email", kEmail}, {"password", "pw-1"}}),
            std::make_pair(200, std::string(R"({"type":"mfaRequired","methods":["totp","recovery_code"]})")));
  // Finishes the flow that the login above left open; the last test on errors shows that without
  // one the call gets CLIENT_NO_FLOW.
  EXPECT_EQ(app.call_raw("qlmid_verify_mfa", {{"method", "totp"}, {"code", "123456"}}),
            std::make_pair(200, R"({"type":"session","session":)" + kAccountView + "}"));
  EXPECT_EQ(app.call_raw("qlmid_session"), std::make_pair(200, kAccountView));
}

TEST(ReplyBytes, AccountErrorsPutCodeStatusThenDetails) {
  AccountCommandsApp app;
  // The service's reply has its keys in the opposite order, details before code and attempts
  // before retry, so an order merely passed through would show. The service's 429 moves into the
  // body's "status", while the command itself answers 400, and the detail names turn from snake
  // case to camel case.
  app.fake->script(
      "POST", "/v1/auth/login",
      fakes::FakeReply::json(
          429, R"({"details":{"attempts_remaining":2,"retry_after":7},"code":"AUTH_RATE_LIMITED"})"));
  EXPECT_EQ(
      app.call_raw("qlmid_login", {{"email", kEmail}, {"password", "pw-1"}}),
      std::make_pair(
          400,
          std::string(
              R"({"code":"AUTH_RATE_LIMITED","status":429,"details":{"retryAfter":7,"attemptsRemaining":2}})")));
  // A failure of the client's own has the code alone.
  EXPECT_EQ(app.call_raw("qlmid_verify_mfa", {{"method", "totp"}, {"code", "123456"}}),
            std::make_pair(400, std::string(R"({"code":"CLIENT_NO_FLOW"})")));
}

TEST(ReplyBytes, LegalVersionsAndNameChecksKeepTheirOrder) {
  AccountCommandsApp app;
  // Privacy is served first and terms come out first. The addresses and the locale are dropped,
  // leaving only the two versions.
  app.fake->script(
      "GET", "/v1/legal/documents",
      fakes::FakeReply::json(
          200, R"({"privacy":{"url":"https://quillmor.net/privacy","version":"p-9"},)"
               R"("terms":{"url":"https://quillmor.net/terms","version":"t-9"},"locale":"en"})"));
  EXPECT_EQ(app.call_raw("qlmid_legal_documents"),
            std::make_pair(200, std::string(R"({"termsVersion":"t-9","privacyVersion":"p-9"})")));

  app.fake->add_player(kEmail, "pw-1", "acc-ada");
  // An ASSERT, because the name check below is made with this session.
  ASSERT_EQ(app.call("qlmid_login", {{"email", kEmail}, {"password", "pw-1"}}).first, 200);
  // Served with the reason first, so the expected order can only come from the command's own
  // record.
  app.fake->script("POST", "/v1/display-names/availability",
                   fakes::FakeReply::json(200, R"({"reason":"taken","available":false})"));
  EXPECT_EQ(app.call_raw("qlmid_check_display_name", {{"name", "Ada"}}),
            std::make_pair(200, std::string(R"({"available":false,"reason":"taken"})")));
}

// The captcha wait as the main window's event stream carries it.
TEST(ReplyBytes, TheCaptchaEventKeepsItsOrder) {
  test::HostedApp host({});
  AppCaptchaHost captcha(host.app());
  // The event is raised inside the callback, so the host is already listening when it is sent.
  const std::string frame =
      host.event_frame("qlmid-captcha", [&] { captcha.notify_captcha_wait(true, false); });
  // The expected text has 66 characters: 21 for the event line and 45 for the data line with its
  // blank line. The cut at 70 therefore still lets up to four extra characters show up as a
  // mismatch.
  EXPECT_EQ(frame.substr(0, 70), "event: qlmid-captcha\ndata: {\"waiting\":true,\"everyRequest\":false}\n\n");
}

}  // namespace
}  // namespace qlm::commands
