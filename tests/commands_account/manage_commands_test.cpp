/*
 * Calls the commands that manage a signed-in account: legal documents, consents, proofs of
 * identity, profile changes and the password. Most cases adopt a session through sign_in(), script
 * the service's replies on the fake, and compare both the answers and the requests sent. The two
 * consent cases also hold LaterStates, where a back-off on the module session shows whether a
 * retry was triggered. That retry belongs to the change from outdated to restored consent, so
 * those cases also cover the calls before and after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "account_app.hpp"
#include "later_states.hpp"

namespace qlm::commands {
namespace {

using fw::Json;
using testing::AccountCommandsApp;
using namespace std::chrono_literals;

Json error_code(const std::string& code) { return Json{{"code", code}}; }
// The full answer of a command that succeeds with nothing to tell: status 200 and a null body.
const std::pair<int, Json> kNull{200, nullptr};

// The restrictions are written into the issued session before the client adopts it, so the client
// starts out with them. The assertion needs a void function and leaves only this helper, not the
// test that called it.
void sign_in(AccountCommandsApp& app, std::vector<std::string> restrictions = {}) {
  auto session = app.fake->issue_session("acc-ada");
  session["restrictions"] = restrictions;
  ASSERT_TRUE(app.client->adopt_new_session(qlmid::testing::session_from(session)));
}

// The service's nested form of the documents. The two versions and addresses differ, so a mix-up
// of terms and privacy would show.
Json documents() {
  return {{"terms", {{"version", "2026-12-11"}, {"url", "https://quillmor.net/terms"}}},
          {"privacy", {{"version", "2026-12-10"}, {"url", "https://quillmor.net/privacy"}}},
          {"locale", "en"}};
}

TEST(ManageCommands, LegalDocumentsOpenOnlyWhatWasFetched) {
  AccountCommandsApp app;
  // Before any fetch even the unknown name answers CLIENT_NO_FLOW, so the missing documents are
  // noticed before the name is judged.
  for (const char* name : {"terms", "privacy", "other"}) {
    EXPECT_EQ(app.call("qlmid_open_legal_document", {{"document", name}}).second,
              error_code("CLIENT_NO_FLOW"));
  }
  app.fake->script("GET", "/v1/legal/documents", fakes::FakeReply::json(200, documents().dump()));
  auto [status, versions] = app.call("qlmid_legal_documents");
  ASSERT_EQ(status, 200) << versions;
  EXPECT_EQ(versions, (Json{{"termsVersion", "2026-12-11"}, {"privacyVersion", "2026-12-10"}}));

  // Names must match exactly: a capital letter or a trailing blank is refused, and nothing reaches
  // the opener.
  for (const char* name : {"Terms", "terms "}) {
    EXPECT_EQ(app.call("qlmid_open_legal_document", {{"document", name}}).second,
              error_code("CLIENT_INVALID_INPUT"));
  }
  EXPECT_TRUE(app.opened().empty());
  EXPECT_EQ(app.call("qlmid_open_legal_document", {{"document", "terms"}}), kNull);
  EXPECT_NE(app.opened().find("https://quillmor.net/terms"), std::string::npos) << app.opened();

  // A failed fetch keeps the earlier documents.
  app.fake->script("GET", "/v1/legal/documents", fakes::FakeReply::json(503, R"({"code":"UNAVAILABLE"})"));
  EXPECT_EQ(app.call("qlmid_legal_documents").second, (Json{{"code", "UNAVAILABLE"}, {"status", 503}}));
  // Privacy was not opened before the failed fetch, so its address can only come from the
  // documents kept from the first one.
  EXPECT_EQ(app.call("qlmid_open_legal_document", {{"document", "privacy"}}), kNull);
  EXPECT_NE(app.opened().find("https://quillmor.net/privacy"), std::string::npos);
}

TEST(ManageCommands, AcceptingConsentsThatClearTheOutdatedMarkRetriesTheModuleSession) {
  testing::LaterStates later;
  AccountCommandsApp app(later.manage());
  sign_in(app, {"consent_outdated"});
  const Json consent{{"termsVersion", "t-2"}, {"privacyVersion", "p-2"}};
  later.arm();  // a back-off holds the module session
  // The count is taken after arming, so a later increase can only come from the consent step.
  const int asks = later.host->policy_asks;

  // Still outdated after the reply: nothing else happens.
  app.fake->script("POST", "/v1/me/consents",
                   fakes::FakeReply::json(200, R"({"restrictions":["consent_outdated"]})"));
  auto [s1, still] = app.call("qlmid_accept_consents", {{"consent", consent}});
  ASSERT_EQ(s1, 200) << still;
  EXPECT_EQ(still["restrictions"], Json::array({"consent_outdated"}));
  // A held try does not ask the issuer, so this shows that the back-off from arm() is still in
  // force.
  EXPECT_FALSE(later.session_asked());

  // Restored: the back-off is cleared and the update controller's consent step runs.
  app.fake->script("POST", "/v1/me/consents", fakes::FakeReply::json(200, R"({"restrictions":[]})"));
  auto [s2, view] = app.call("qlmid_accept_consents", {{"consent", consent}});
  ASSERT_EQ(s2, 200) << view;
  EXPECT_EQ(view["restrictions"], Json::array());
  EXPECT_EQ(view["account"]["accountId"], "acc-ada");
  EXPECT_TRUE(later.session_asked());  // and the try leaves a back-off again
  // The consent step may finish after the command has answered, so the count is polled for up to
  // five seconds.
  for (int i = 0; i < 500 && later.host->policy_asks == asks; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_GT(later.host->policy_asks, asks);

  // Not outdated before: no retry.
  app.fake->script("POST", "/v1/me/consents", fakes::FakeReply::json(200, R"({"restrictions":[]})"));
  // The previous reply already cleared the mark, so this one changes nothing. The back-off left by
  // the try above must therefore still hold.
  EXPECT_EQ(app.call("qlmid_accept_consents", {{"consent", consent}}).first, 200);
  EXPECT_FALSE(later.session_asked());
  EXPECT_TRUE(app.call("qlmid_accept_consents", {{"consent", nullptr}}).second.is_string());
}

TEST(ManageCommands, ProofsReadByTheirMethod) {
  AccountCommandsApp app;
  app.fake->add_player("acc-ada@example.test", "pw-1", "acc-ada");
  sign_in(app);
  struct Case {
    Json proof;
    bool reads;
  };
  // The method decides which field is needed, and other fields are ignored, as with the stray
  // password. Method names must match exactly, and a password method with only a code lacks its
  // field. Unlike the consent, a proof has no array form.
  const Case cases[] = {
      {{{"method", "password"}, {"password", "pw-1"}}, true},
      {{{"method", "emailCode"}, {"code", "246810"}, {"password", "stray"}}, true},
      {{{"method", "email_code"}, {"code", "246810"}}, false},
      {{{"method", "Password"}, {"password", "pw-1"}}, false},
      {{{"password", "pw-1"}}, false},
      {{{"method", "password"}, {"code", "246810"}}, false},
      {Json::array({"password", "pw-1"}), false},
  };
  for (const auto& c : cases) {
    app.fake->clear_requests();
    auto [status, body] = app.call("qlmid_reauthenticate", {{"proof", c.proof}, {"mfaCode", nullptr}});
    // Only the reading is judged: a body that is not a string and one request mean the proof was
    // understood, whether or not the service accepted it.
    if (c.reads) {
      EXPECT_FALSE(body.is_string()) << c.proof << " -> " << body;
      EXPECT_EQ(app.fake->count("POST", "/v1/auth/reauthenticate"), 1u) << c.proof;
    } else {
      EXPECT_TRUE(body.is_string()) << c.proof << " -> " << body;
      EXPECT_TRUE(app.fake->requests().empty()) << c.proof;
    }
  }
  // This proof has the right shape but only five digits and a blank, so it reads and is then
  // refused with a code instead of a plain string.
  EXPECT_EQ(
      app.call("qlmid_reauthenticate", {{"proof", {{"method", "emailCode"}, {"code", "24681 "}}}}).second,
      error_code("CLIENT_INVALID_INPUT"));
}

TEST(ManageCommands, ClientChecksAnswerBeforeAnyRequest) {
  AccountCommandsApp app;
  sign_in(app);
  // Starts the record afresh, so the empty list at the end speaks for the commands below alone.
  app.fake->clear_requests();
  struct Case {
    const char* command;
    Json args;
    Json answer;
  };
  // The same short name gets two kinds of answer: the check reports it as unavailable, an ordinary
  // result, while setting it is an error that names the broken rule. The last two cases are well
  // formed but have no link flow pending.
  const Case cases[] = {
      {"qlmid_check_display_name", {{"name", "ab"}}, {{"available", false}, {"reason", "invalid"}}},
      {"qlmid_set_display_name",
       {{"name", "ab"}},
       {{"code", "DISPLAY_NAME_INVALID"}, {"details", {{"rule", "length"}}}}},
      {"qlmid_update_locale", {{"locale", "fr"}}, error_code("CLIENT_INVALID_INPUT")},
      {"qlmid_update_locale", {{"locale", "pt-br"}}, error_code("CLIENT_INVALID_INPUT")},
      {"qlmid_unlink_identity", {{"provider", "Google"}}, error_code("CLIENT_INVALID_INPUT")},
      {"qlmid_confirm_email", {{"code", "12345"}}, error_code("CLIENT_INVALID_INPUT")},
      {"qlmid_change_password",
       {{"newPassword", "new-pw-1"}, {"mfaCode", "12345"}},
       error_code("CLIENT_INVALID_INPUT")},
      {"qlmid_confirm_link",
       {{"proof", {{"method", "password"}, {"password", "pw"}}}},
       error_code("CLIENT_NO_FLOW")},
      {"qlmid_send_link_email_code", Json::object(), error_code("CLIENT_NO_FLOW")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app.call(c.command, c.args).second, c.answer) << c.command << " " << c.args;
  }
  EXPECT_TRUE(app.fake->requests().empty());
}

TEST(ManageCommands, SignedOutManagementAnswersNoSession) {
  AccountCommandsApp app;
  EXPECT_EQ(app.call("qlmid_send_reauth_code").second, error_code("CLIENT_NO_SESSION"));
  EXPECT_EQ(app.call("qlmid_request_email_change", {{"newEmail", "new@example.test"}}).second,
            error_code("CLIENT_NO_SESSION"));
}

TEST(ManageCommands, PasswordChangeWithoutCurrentPasswordAnswersTheRefreshedView) {
  AccountCommandsApp app;
  sign_in(app);
  // A null current password and a blank second-factor code both count as not given. The blank is
  // not refused as the five-digit code is in the case above.
  auto [status, body] =
      app.call("qlmid_change_password",
               {{"currentPassword", nullptr}, {"newPassword", "new-pw-1"}, {"mfaCode", "  "}});
  ASSERT_EQ(status, 200) << body;
  EXPECT_EQ(body["account"]["accountId"], "acc-ada");
  auto sent = Json::parse(app.fake->requests_to("PUT", "/v1/me/password").at(0).body);
  // The key must be left out of the request altogether, not sent as null.
  EXPECT_FALSE(sent.contains("current_password")) << sent;
  // The session still works after the password change: a command that needs one succeeds without a
  // new sign-in.
  EXPECT_EQ(app.call("qlmid_send_reauth_code"), kNull);
}

}  // namespace
}  // namespace qlm::commands

namespace qlm::commands {
namespace {

TEST(ManageCommands, RefreshThatFindsConsentRestoredRetriesTheModuleSessionOnce) {
  testing::LaterStates later;
  AccountCommandsApp app(later.manage());
  sign_in(app, {"consent_outdated"});
  later.arm();  // a back-off holds the module session
  const int asks = later.host->policy_asks;
  // A failed refresh leaves everything alone.
  app.fake->script("POST", "/v1/auth/refresh", fakes::FakeReply::json(503, R"({"code":"UNAVAILABLE"})"));
  // The scripted 503 serves this one refresh. The session keeps its outdated mark, so the next
  // refresh can still count as the change to restored.
  EXPECT_EQ(app.call("qlmid_refresh").second, (Json{{"code", "UNAVAILABLE"}, {"status", 503}}));
  EXPECT_FALSE(later.session_asked());

  // The fake's refresh issues a session without restrictions, as after accepting elsewhere.
  auto [status, view] = app.call("qlmid_refresh");
  ASSERT_EQ(status, 200) << view;
  EXPECT_EQ(view["restrictions"], Json::array());
  EXPECT_TRUE(later.session_asked());  // the back-off was cleared; the try leaves a new one
  for (int i = 0; i < 500 && later.host->policy_asks == asks; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_GT(later.host->policy_asks, asks);

  // Not outdated before: no retry whatever the refresh returns.
  EXPECT_EQ(app.call("qlmid_refresh").first, 200);
  // The session had no restriction before this refresh, so there is no change to act on, and the
  // back-off left by the earlier try still holds.
  EXPECT_FALSE(later.session_asked());
}

}  // namespace
}  // namespace qlm::commands
