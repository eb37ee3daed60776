/*
 * Checks the two steps a play takes before the game starts: deciding whether a new game account
 * may be created, and fetching the launch ticket. The decision depends on the library entry, on a
 * choice remembered per account and game, and on a native prompt. The fixture signs in against the
 * account fake, and each case scripts the service's answers and the prompt's before it calls the
 * provider. The last test needs no fixture and checks how account errors become launch codes.
 */
#include "play/play_ticket.hpp"

#include <gtest/gtest.h>

#include "../qlmid/flows_harness.hpp"
#include "app/prompt_slot.hpp"
#include "framework/hosted_app.hpp"
#include "support/temp_folder.hpp"

namespace qlm::play {
namespace {

using fakes::FakeReply;

class PlayTicketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The prompt slot is shared by the whole process, so one left taken by an earlier case would
    // make the next prompt count as declined.
    app::native_prompt_slot().reset_for_tests();
    ASSERT_TRUE(h_.sign_in("acc-1"));
    // The fake issues its tickets for this client's device id, which the ticket case compares with
    // the one it gets back.
    h_.fake->set_ticket_device_id(h_.client->device_id().device_id);
    library_ = std::make_shared<game_modules::LibraryState>(dir_.path());
  }
  // A provider whose prompts take `answers` in order (none left: the prompt is cancelled).
  PlayTicketProvider provider(const std::string& answers) {
    app::native_prompt_slot().reset_for_tests();
    test::write_file(dir_.path() / "prompts.json", answers);
    fw::headless::HeadlessOptions options;
    options.prompts = dir_.path() / "prompts.json";
    // The previous host goes before the new one is built, so a provider from an earlier call
    // belongs to an app that no longer exists. Use only the latest one.
    host_.reset();
    host_ = std::make_unique<test::HostedApp>(std::vector<fw::CommandDecl>{}, options);
    return PlayTicketProvider(host_->app(), account_, library_);
  }
  void library_answers(const std::string& entry) {
    h_.fake->script("GET", "/v1/library", FakeReply::json(200, R"({"items":[)" + entry + "]}"));
  }
  // Looks at the choices in memory, under the account id and the game id joined by a bar; the copy
  // on disk is checked separately.
  bool remembered() {
    return library_->with_choices(
        [](game_modules::LibraryChoices& c) { return c.keys.contains("acc-1|gravewind"); });
  }

  test::TempFolder dir_;
  qlmid::testing::FlowsHarness h_;
  // Built from h_.client, so it must stay declared after h_: members are initialised in the order
  // of their declaration.
  std::shared_ptr<qlmid::QlmId> account_ = std::make_shared<qlmid::QlmId>(h_.client);
  std::shared_ptr<game_modules::LibraryState> library_;
  std::unique_ptr<test::HostedApp> host_;
};

constexpr const char* kNewUnlinked =
    R"({"game_id":"gravewind","added_at":"2025-01-31","game_account":"new"})";
// Differs from the unlinked entry only by "link"; even an empty object there counts as linked.
constexpr const char* kNewLinked =
    R"({"game_id":"gravewind","added_at":"2025-01-31","game_account":"new","link":{}})";

TEST_F(PlayTicketTest, AnAcceptedNewAccountIsRememberedAndNotAskedAgain) {
  library_answers(kNewUnlinked);
  auto p = provider(R"([{"button":"confirm"}])");
  EXPECT_EQ(p.decide_new_game_account("gravewind"), true);
  EXPECT_TRUE(remembered());
  // The choice is also written to the library's folder, not just kept in memory.
  EXPECT_NE(test::read_file(dir_.path() / "library-choices.json").find("acc-1|gravewind"), std::string::npos);
  // No answer left: a second prompt would be cancelled.
  library_answers(kNewUnlinked);
  EXPECT_EQ(p.decide_new_game_account("gravewind"), true);
}

TEST_F(PlayTicketTest, EveryRefusalOfThePromptIsDeclined) {
  library_answers(kNewUnlinked);
  EXPECT_EQ(provider(R"([{"button":"cancel"}])").decide_new_game_account("gravewind"),
            std::unexpected(app::CodedError(kNewAccountDeclined)));
  library_answers(kNewUnlinked);
  auto p = provider("[]");
  // Taken after provider(), which resets the slot. Held until the test ends, it keeps the question
  // from being shown, and that counts as a refusal.
  auto held = app::native_prompt_slot().try_acquire();  // another native prompt is open
  ASSERT_TRUE(held);
  EXPECT_EQ(p.decide_new_game_account("gravewind"), std::unexpected(app::CodedError(kNewAccountDeclined)));
  EXPECT_FALSE(remembered());
}

// The host has no prompt answers, so a question would be cancelled and come back as the declined
// error. A plain false therefore shows that nothing was asked. A failing or unreadable library
// also gives false rather than an error.
TEST_F(PlayTicketTest, NoQuestionWithoutAnUnlinkedNewChoice) {
  auto p = provider("[]");
  struct Case {
    const char* name;
    FakeReply library;
  } cases[] = {
      {"linked", FakeReply::json(200, std::string(R"({"items":[)") + kNewLinked + "]}")},
      {"existing",
       FakeReply::json(
           200, R"({"items":[{"game_id":"gravewind","added_at":"2025-01-31","game_account":"existing"}]})")},
      {"not in the library", FakeReply::json(200, R"({"items":[]})")},
      {"the library fails", FakeReply::json(500, R"({"code":"INTERNAL"})")},
      {"an unreadable library", FakeReply::json(200, "[")},
  };
  for (auto& c : cases) {
    h_.fake->script("GET", "/v1/library", c.library);
    EXPECT_EQ(p.decide_new_game_account("gravewind"), false) << c.name;
  }
  EXPECT_FALSE(remembered());
}

TEST_F(PlayTicketTest, TheTicketIsForPlayOnThisDevice) {
  auto p = provider("[]");
  auto ticket = p.issue_play_ticket("gravewind", "windows", true);
  ASSERT_TRUE(ticket) << ticket.error().text();
  EXPECT_EQ(ticket->device_id, h_.client->device_id().device_id);
  // The third argument, true, appears in the request as create_game_account.
  EXPECT_EQ(
      h_.only_body("POST", "/v1/launch-tickets"),
      nlohmann::json::parse(
          R"({"create_game_account":true,"game_id":"gravewind","platform":"windows","purpose":"play"})"));
  h_.fake->script(
      "POST", "/v1/launch-tickets",
      FakeReply::json(409, R"({"code":"LINK_REQUIRED","details":{"reason":"existing_account_chosen"}})"));
  EXPECT_EQ(p.issue_play_ticket("gravewind", "windows", false),
            std::unexpected(app::CodedError("CORE_GAME_LINK_EXISTING_CHOSEN")));
  // A 201 alone is not enough: this answer, with its short ticket and another device id, is
  // refused.
  h_.fake->script("POST", "/v1/launch-tickets",
                  FakeReply::json(201, R"({"ticket":"qlmt_short","device_id":"x"})"));
  EXPECT_EQ(p.issue_play_ticket("gravewind", "windows", false),
            std::unexpected(app::CodedError("CORE_GAME_TICKET_REFUSED")));
}

// Known codes are matched exactly, so "rate_limited" with status 400 ends as
// CORE_GAME_TICKET_REFUSED. Unknown codes fall back to the status: SOMETHING with 401 is an
// expired session, with 429 a rate limit, with 500 a plain refusal. LINK_REQUIRED gives the
// existing-account code only with both status 409 and that reason; with status 0 or another reason
// it stays CORE_GAME_LINK_REQUIRED.
TEST(LaunchTicketCodes, TheTable) {
  using qlmid::AccountError;
  using qlmid::AccountErrorDetails;
  AccountErrorDetails existing;
  existing.reason = "existing_account_chosen";
  AccountErrorDetails other_reason;
  other_reason.reason = "other";
  struct Case {
    AccountError error;
    const char* code;
  } cases[] = {
      {{"RATE_LIMITED", 429, {}}, "CORE_GAME_TICKET_RATE_LIMITED"},
      {{"LINK_REQUIRED", 409, existing}, "CORE_GAME_LINK_EXISTING_CHOSEN"},
      {{"LINK_REQUIRED", 0, existing}, "CORE_GAME_LINK_REQUIRED"},
      {{"LINK_REQUIRED", 409, other_reason}, "CORE_GAME_LINK_REQUIRED"},
      {{"CLIENT_NETWORK", 0, {}}, "CORE_GAME_TICKET_NETWORK"},
      {{"CLIENT_NO_SESSION", 0, {}}, "CORE_GAME_SESSION_EXPIRED"},
      {{"AUTH_UNAUTHORIZED", 401, {}}, "CORE_GAME_SESSION_EXPIRED"},
      {{"AUTH_REFRESH_INVALID", 401, {}}, "CORE_GAME_SESSION_EXPIRED"},
      {{"CLIENT_RESTARTING", 0, {}}, "CORE_LAUNCH_UPDATE_INSTALLING"},
      {{"AUTH_CONSENT_REQUIRED", 403, {}}, "CORE_GAME_CONSENT_REQUIRED"},
      {{"AUTH_EMAIL_UNVERIFIED", 403, {}}, "CORE_GAME_EMAIL_UNVERIFIED"},
      {{"EMAIL_VERIFICATION_REQUIRED", 403, {}}, "CORE_GAME_EMAIL_UNVERIFIED"},
      {{"TICKET_GAME_UNAVAILABLE", 404, {}}, "CORE_GAME_UNAVAILABLE"},
      {{"SOMETHING", 401, {}}, "CORE_GAME_SESSION_EXPIRED"},
      {{"SOMETHING", 429, {}}, "CORE_GAME_TICKET_RATE_LIMITED"},
      {{"SOMETHING", 500, {}}, "CORE_GAME_TICKET_REFUSED"},
      {{"rate_limited", 400, {}}, "CORE_GAME_TICKET_REFUSED"},
  };
  for (const auto& c : cases) EXPECT_EQ(launch_ticket_error_code(c.error), c.code) << c.error.code;
}

}  // namespace
}  // namespace qlm::play
