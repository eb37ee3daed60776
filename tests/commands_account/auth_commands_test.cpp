/*
 * Calls the sign-in, registration, reset, restore and sign-out commands through a hosted app and
 * compares the answers with what the account fake received. Each case builds its own
 * AccountCommandsApp, so no session, pending flow or saved token carries over between cases. A
 * flow spans several calls: an earlier command leaves an address or a challenge pending in the
 * app's account state, and a later one finishes it with only a code. Cases that need a signed-in
 * player but no sign-in adopt a session straight into the client. Two sign-out cases add
 * LaterStates to see which other subsystems are reset.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "account_app.hpp"
#include "later_states.hpp"

namespace qlm::commands {
namespace {

using fw::Json;
using testing::AccountCommandsApp;
constexpr const char* kEmail = "ada@example.test";

// The whole body of an error that carries nothing but its code. The comparison is exact, so a
// service error that also carries a status, such as the 403 below, does not match it.
Json error_code(const std::string& code) { return Json{{"code", code}}; }

TEST(AuthCommands, UnverifiedSignInFinishesWithTheEmailCode) {
  AccountCommandsApp app;
  app.fake->add_player(kEmail, "pw-1", "acc-ada", /*verified=*/false);

  // The address goes in with two blanks before it and one after, while the pending address read
  // back below is the bare one: the blanks are gone before the flow stores it.
  auto [status, body] =
      app.call("qlmid_login", {{"email", std::string("  ") + kEmail + " "}, {"password", "pw-1"}});
  EXPECT_NE(status, 200);
  // The 403 here is part of the body, beside the code. The call's own status is only required to
  // differ from 200.
  EXPECT_EQ(body, (Json{{"code", "AUTH_EMAIL_UNVERIFIED"}, {"status", 403}})) << body;
  EXPECT_EQ(app.call("qlmid_pending_email").second, Json(kEmail));
  // The resend needs no address: the pending verification holds it.
  EXPECT_EQ(app.call("qlmid_resend_email_code", {{"withCaptcha", nullptr}}),
            (std::pair<int, Json>{200, nullptr}));

  // The first code has six characters but ends in a letter, the second has seven digits. Both are
  // refused as input, and neither uses up the pending verification, since the good code still
  // works afterwards.
  for (const char* bad : {"24681a", "2468101"}) {
    EXPECT_EQ(app.call("qlmid_verify_email", {{"code", bad}}).second, error_code("CLIENT_INVALID_INPUT"))
        << bad;
  }
  auto [vstatus, verified] =
      app.call("qlmid_verify_email", {{"code", fakes::AccountFlowsFake::good_email_code}});
  ASSERT_EQ(vstatus, 200) << verified;
  EXPECT_EQ(verified["type"], "session");
  EXPECT_EQ(verified["session"]["account"]["email"], kEmail);
  // The view that finished the flow is the same one a later session read gives, so the interface
  // may use either.
  EXPECT_EQ(app.call("qlmid_session").second, verified["session"]);
  EXPECT_TRUE(app.call("qlmid_pending_email").second.is_null());
}

TEST(AuthCommands, SecondFactorChallengeKeepsAfterBadInput) {
  AccountCommandsApp app;
  app.fake->add_player(kEmail, "pw-1", "acc-ada", true, {"totp", "recovery_code"});

  auto [status, body] =
      app.call("qlmid_login", {{"email", kEmail}, {"password", "pw-1"}, {"withCaptcha", false}});
  ASSERT_EQ(status, 200) << body;
  EXPECT_EQ(body, (Json{{"type", "mfaRequired"}, {"methods", {"totp", "recovery_code"}}}));

  // The code is well formed here, so it is the method that is refused. The next call turns this
  // round: a good method with five digits instead of six.
  EXPECT_EQ(app.call("qlmid_verify_mfa", {{"method", "sms"}, {"code", "123456"}}).second,
            error_code("CLIENT_INVALID_INPUT"));
  EXPECT_EQ(app.call("qlmid_verify_mfa", {{"method", "totp"}, {"code", "12345"}}).second,
            error_code("CLIENT_INVALID_INPUT"));
  // The same challenge is answered without a new sign-in, which shows that the two refusals above
  // left it in place.
  auto [ok, session] = app.call("qlmid_verify_mfa", {{"method", "totp"}, {"code", "123456"}});
  ASSERT_EQ(ok, 200) << session;
  EXPECT_EQ(session["type"], "session");
}

TEST(AuthCommands, RegisterLeavesTheVerificationPending) {
  AccountCommandsApp app;
  // The unknown key is there to be ignored: a consent with more than the two versions still reads
  // in its object form.
  Json consent{{"termsVersion", "t-1"}, {"privacyVersion", "p-1"}, {"extra", 1}};
  auto [status, body] =
      app.call("qlmid_register",
               {{"email", std::string(" ") + kEmail}, {"password", "pw-long-1"}, {"consent", consent}});
  ASSERT_EQ(status, 200) << body;
  EXPECT_EQ(body, (Json{{"type", "verificationPending"}}));
  EXPECT_EQ(app.call("qlmid_pending_email").second, Json(kEmail));
  EXPECT_TRUE(app.call("qlmid_session").second.is_null());

  // The array form of the consent reads as the object form does.
  auto [again, pending] = app.call(
      "qlmid_register",
      {{"email", "bea@example.test"}, {"password", "pw-long-2"}, {"consent", Json::array({"t-2", "p-2"})}});
  ASSERT_EQ(again, 200) << pending;
  // Both registrations were recorded, so back() picks the second. In the array the terms version
  // comes first and the privacy version second; the different values would show a swap.
  const auto sent = Json::parse(app.fake->requests_to("POST", "/v1/auth/register").back().body);
  EXPECT_EQ(sent["consent"]["terms_version"], "t-2");
  EXPECT_EQ(sent["consent"]["privacy_version"], "p-2");
  EXPECT_EQ(app.call("qlmid_pending_email").second, Json("bea@example.test"));

  // Cancelling drops the held address, so even the code the fake accepts then answers
  // CLIENT_NO_FLOW.
  app.call("qlmid_cancel_pending");
  EXPECT_TRUE(app.call("qlmid_pending_email").second.is_null());
  EXPECT_EQ(app.call("qlmid_verify_email", {{"code", fakes::AccountFlowsFake::good_email_code}}).second,
            error_code("CLIENT_NO_FLOW"));
}

TEST(AuthCommands, ArgumentsThatDoNotReadNeverReachTheService) {
  AccountCommandsApp app;
  const Json consent{{"termsVersion", "t-1"}, {"privacyVersion", "p-1"}};
  struct Case {
    const char* command;
    Json args;
  };
  // Each entry spoils one argument: a wrong type, a missing key or a null. The array form of the
  // consent takes exactly two strings, so one entry, three entries, or a number in second place
  // all fail. The last case sends the right digits as a number instead of a string.
  const Case cases[] = {
      {"qlmid_login", {{"email", kEmail}, {"password", "pw"}, {"withCaptcha", "yes"}}},
      {"qlmid_login", {{"email", kEmail}}},
      {"qlmid_login", {{"email", nullptr}, {"password", "pw"}}},
      {"qlmid_register", {{"email", kEmail}, {"password", "pw"}}},
      {"qlmid_register", {{"email", kEmail}, {"password", "pw"}, {"consent", nullptr}}},
      {"qlmid_register", {{"email", kEmail}, {"password", "pw"}, {"consent", {{"termsVersion", "t-1"}}}}},
      {"qlmid_register", {{"email", kEmail}, {"password", "pw"}, {"consent", Json::array({"t-1"})}}},
      {"qlmid_register",
       {{"email", kEmail}, {"password", "pw"}, {"consent", Json::array({"t-1", "p-1", "x"})}}},
      {"qlmid_register", {{"email", kEmail}, {"password", "pw"}, {"consent", Json::array({"t-1", 2})}}},
      {"qlmid_register", {{"email", kEmail}, {"password", "pw"}, {"consent", 7}}},
      {"qlmid_register",
       {{"email", kEmail}, {"password", "pw"}, {"consent", {{"termsVersion", 1}, {"privacyVersion", "p"}}}}},
      {"qlmid_verify_mfa", {{"method", "totp"}, {"code", 123456}}},
  };
  for (const auto& c : cases) {
    auto [status, body] = app.call(c.command, c.args);
    EXPECT_NE(status, 200) << c.command << " " << c.args;
    // An argument that does not read is answered with a plain string, whereas a refusal by the
    // account code is an object with a code. This keeps the two kinds of failure apart.
    EXPECT_TRUE(body.is_string()) << c.command << " " << c.args << " -> " << body;
  }
  EXPECT_TRUE(app.fake->requests().empty());
}

// The reset sends no address: the one given to qlmid_forgot_password is held and comes back as the
// answer. The first reset uses up that flow, so the identical second call finds none, and
// resetting does not sign the player in.
TEST(AuthCommands, PasswordResetAnswersTheAddressOnce) {
  AccountCommandsApp app;
  app.fake->add_player(kEmail, "old-pw", "acc-ada");
  EXPECT_EQ(app.call("qlmid_forgot_password", {{"email", kEmail}}), (std::pair<int, Json>{200, nullptr}));
  const Json reset{{"code", fakes::AccountFlowsFake::good_email_code}, {"newPassword", "new-pw-1"}};
  auto [status, body] = app.call("qlmid_reset_password", reset);
  ASSERT_EQ(status, 200) << body;
  EXPECT_EQ(body, Json(kEmail));
  EXPECT_TRUE(app.call("qlmid_session").second.is_null());
  EXPECT_EQ(app.call("qlmid_reset_password", reset).second, error_code("CLIENT_NO_FLOW"));
}

TEST(AuthCommands, RestoreAnswersNullWithoutOrWithARefusedToken) {
  AccountCommandsApp app;
  EXPECT_EQ(app.call("qlmid_restore"), (std::pair<int, Json>{200, nullptr}));
  // With nothing saved the null comes without asking the service; a refresh request here would
  // mean an empty token was sent.
  EXPECT_EQ(app.fake->count("POST", "/v1/auth/refresh"), 0u);

  // Adopting a session puts it in the client and saves its refresh token without any sign-in
  // request, so restore has something to find.
  auto signed_in =
      app.client->adopt_new_session(qlmid::testing::session_from(app.fake->issue_session("acc-ada")));
  ASSERT_TRUE(signed_in);
  auto [status, body] = app.call("qlmid_restore");
  ASSERT_EQ(status, 200) << body;
  EXPECT_EQ(body["account"]["accountId"], "acc-ada");

  // The scripted reply takes the place of the fake's own for the next refresh. A refused token
  // counts as being signed out, not as an error, so the answer is null and the token is removed.
  app.fake->script("POST", "/v1/auth/refresh",
                   fakes::FakeReply::json(401, R"({"code":"AUTH_REFRESH_INVALID"})"));
  EXPECT_EQ(app.call("qlmid_restore"), (std::pair<int, Json>{200, nullptr}));
  // Two layers are checked: the outer result says the store could be read, the inner optional
  // whether a token is in it.
  auto saved = app.client->load_refresh_token();
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->has_value());
}

TEST(AuthCommands, RestoreOfflineKeepsTheSavedToken) {
  AccountCommandsApp app;
  ASSERT_TRUE(
      app.client->adopt_new_session(qlmid::testing::session_from(app.fake->issue_session("acc-ada"))));
  // Stopping the fake makes the refresh fail on the network. Unlike a refusal this says nothing
  // about the token, so the error is reported and the token must stay for a later try.
  app.fake->stop();
  auto [status, body] = app.call("qlmid_restore");
  EXPECT_EQ(body, error_code("CLIENT_NETWORK"));
  auto saved = app.client->load_refresh_token();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->has_value());
}

TEST(AuthCommands, SignOutHereWorksOfflineAndTwice) {
  testing::LaterStates later;
  AccountCommandsApp app(later.manage());
  ASSERT_TRUE(
      app.client->adopt_new_session(qlmid::testing::session_from(app.fake->issue_session("acc-ada"))));
  // arm() makes one failing try, which leaves a back-off, so the check that follows must not reach
  // the issuer. Without it the later checks would pass even if the sign-out reset nothing.
  later.arm();
  ASSERT_FALSE(later.session_asked());  // the back-off holds it
  EXPECT_EQ(app.call("qlmid_logout"), (std::pair<int, Json>{200, nullptr}));
  EXPECT_EQ(app.fake->count("POST", "/v1/auth/logout"), 1u);
  EXPECT_EQ(app.fake->valid_refresh_tokens(), 0u);
  EXPECT_TRUE(app.call("qlmid_session").second.is_null());
  // session_asked() is itself a try that fails and leaves a new back-off. That is why it can show
  // the second sign-out's reset too: without that reset the last check would be held.
  EXPECT_TRUE(later.session_asked());  // the sign-out reset the module session
  EXPECT_EQ(app.call("qlmid_logout"), (std::pair<int, Json>{200, nullptr}));
  // The count stays at one because the second sign-out has no session to end at the service, yet
  // it still answers 200.
  EXPECT_EQ(app.fake->count("POST", "/v1/auth/logout"), 1u);
  EXPECT_TRUE(later.session_asked());  // and the second one again

  // With the service down the stored credentials still go.
  ASSERT_TRUE(
      app.client->adopt_new_session(qlmid::testing::session_from(app.fake->issue_session("acc-ada"))));
  // The service cannot be told now, but signing out here must still clear the session and the
  // saved token, and it answers 200 rather than a network error.
  app.fake->stop();
  EXPECT_EQ(app.call("qlmid_logout"), (std::pair<int, Json>{200, nullptr}));
  auto saved = app.client->load_refresh_token();
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->has_value());
  EXPECT_TRUE(app.call("qlmid_session").second.is_null());
}

TEST(AuthCommands, SignOutEverywhereOfflineKeepsTheSessionButResetsTheRest) {
  testing::LaterStates later;
  AccountCommandsApp app(later.manage());
  ASSERT_TRUE(
      app.client->adopt_new_session(qlmid::testing::session_from(app.fake->issue_session("acc-ada"))));
  later.arm();
  // Makes sure the hidden operation is really set, so that finding it visible after the failed
  // sign-out means it was reset.
  ASSERT_FALSE(later.social_reset());
  app.fake->stop();
  // Unlike signing out here, this needs the service. The failure is reported and the session is
  // kept, while the module session, social lists and card sessions are reset all the same.
  EXPECT_EQ(app.call("qlmid_logout_all").second, error_code("CLIENT_NETWORK"));
  EXPECT_TRUE(later.session_asked());
  EXPECT_TRUE(later.social_reset());
  // This check reserves a card session itself, so it gives its answer once: a repeat would find
  // its own reservation.
  EXPECT_TRUE(later.cards_reset());
  EXPECT_EQ(app.call("qlmid_session").second["account"]["accountId"], "acc-ada");
}

TEST(AuthCommands, SignOutEverywhereEndsEveryToken) {
  AccountCommandsApp app;
  ASSERT_TRUE(
      app.client->adopt_new_session(qlmid::testing::session_from(app.fake->issue_session("acc-ada"))));
  // This session is issued by the fake and never adopted, so the client does not know its token. A
  // count of zero below therefore shows that the service ended tokens beyond the client's own.
  app.fake->issue_session("acc-ada");  // another device
  EXPECT_EQ(app.call("qlmid_logout_all"), (std::pair<int, Json>{200, nullptr}));
  EXPECT_EQ(app.fake->valid_refresh_tokens(), 0u);
  EXPECT_TRUE(app.call("qlmid_session").second.is_null());
}

TEST(AuthCommands, RefreshAndAccountReadAnswerTheView) {
  AccountCommandsApp app;
  EXPECT_EQ(app.call("qlmid_refresh_account").second, error_code("CLIENT_NO_SESSION"));
  ASSERT_TRUE(
      app.client->adopt_new_session(qlmid::testing::session_from(app.fake->issue_session("acc-ada"))));
  auto [status, body] = app.call("qlmid_refresh");
  ASSERT_EQ(status, 200) << body;
  EXPECT_EQ(body["account"]["accountId"], "acc-ada");
  // Only the presence of the key is checked, whatever its value, because the interface reads it
  // from the view.
  EXPECT_TRUE(body["account"].contains("pendingEmail"));
  auto [astatus, account] = app.call("qlmid_refresh_account");
  ASSERT_EQ(astatus, 200) << account;
  EXPECT_EQ(account["account"]["accountId"], "acc-ada");
}

}  // namespace
}  // namespace qlm::commands

namespace qlm::commands {
namespace {

// A store whose every operation faults, as a broken keyring library might.
class ExplodingStore final : public platform::CredentialStore {
 public:
  // Throws instead of returning a CredentialStoreError, so the fault passes by the ordinary error
  // results and has to be caught further up.
  std::expected<std::optional<platform::SecretText>, platform::CredentialStoreError> load(
      std::string_view, std::string_view) override {
    throw std::runtime_error("keyring fault");
  }
  std::expected<void, platform::CredentialStoreError> save(std::string_view, std::string_view,
                                                           const platform::SecretText&) override {
    throw std::runtime_error("keyring fault");
  }
  std::expected<void, platform::CredentialStoreError> remove(std::string_view, std::string_view) override {
    throw std::runtime_error("keyring fault");
  }
};

TEST(AuthCommands, WorkThatEndsAbnormallyAnswersClientInternalAndTheNextCallWorks) {
  AccountCommandsApp app;
  auto kept = app.credentials->inner;
  // The client was built over this same credentials object, so replacing its inner store changes
  // what a live client reads. The old store is kept to be put back.
  app.credentials->inner = std::make_shared<ExplodingStore>();
  auto [status, body] = app.call("qlmid_restore");
  EXPECT_NE(status, 200);
  EXPECT_EQ(body, (fw::Json{{"code", "CLIENT_INTERNAL"}})) << body;
  app.credentials->inner = kept;
  // With the first store back, restore finds no token and answers null as usual, so the exception
  // left nothing locked or half done that would stop the next call.
  EXPECT_EQ(app.call("qlmid_restore"), (std::pair<int, fw::Json>{200, nullptr}));
}

}  // namespace
}  // namespace qlm::commands
