// native_social_accept_party_invite through the headless host: the social module fake answers
// the acceptance, and the real play flow starts the stand-in starter of a test-build game folder
// when the join waits for the game.
#include <gtest/gtest.h>

#include "../commands_modules/modules_app.hpp"
#include "commands/play_commands.hpp"
#include "game_hook_recorder.hpp"
#include "launch/adapters/adapter_records.hpp"
#include "play/party_invite_play.hpp"
#include "play_fixture.hpp"
#include "run_changes.hpp"
#include "starter_stand_in.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;
using fakes::FakeReply;
using fakes::ModuleServiceFake;
using fw::Json;

constexpr const char* kInvite = "iiiiiiiiiiiiiiii01";

// Runs each case against a complete, startable game: installed folder, stored folder choice,
// applied record and signed-in account. A refusal therefore comes from what the case itself
// changes, such as a removed starter program or a game marked as running.
class PartyInvite : public ::testing::Test {
 protected:
  void SetUp() override {
    test::hooks().reset();
    game_ = test::install_test_build(starter_.folder());
    fs::permissions(starter_.exe(), fs::perms(0755));
    folders_.stored_choice(game_);
    // The applied record must name the digest and size of this very starter. A record with another
    // pair makes the play flow refuse with CORE_GAME_GRAVEWIND_STARTER_OUTDATED.
    folders_.applied(game_, std::make_pair(starter_.pin().sha256, starter_.pin().size));
    starter_.script({"print=game-started", "sleep_ms=200", "exit_code=0"});
    app_ = std::make_unique<commands::testing::ModulesApp>("[]", commands::play_commands());
    test::run_changes().app = &app_->hosted->app();
    app_->sign_in("acc-1");
    // The id has to match the one accept() sends, and the state has to be pending, since an invite
    // that is no longer pending is refused.
    app_->module_fake->add_received_invite(
        {kInvite, {"p1", "Ann", "online"}, {"me", "Me", "online"}, "pending"});
  }
  void TearDown() override {
    // run_changes() outlives the fixture and holds a plain pointer to the app, so it is cleared
    // before the app is destroyed.
    test::run_changes().app = nullptr;
    app_.reset();
  }
  std::pair<int, Json> accept() {
    return app_->call("native_social_accept_party_invite", {{"inviteId", kInvite}});
  }
  // Scripts a whole acceptance with the given join state. Its launch stage is "started", so a
  // stage passed through from the service would show up where a case expects "notNeeded".
  void answer_join(const std::string& state) {
    app_->module_fake->script(
        "POST", ModuleServiceFake::path(std::string("/social/party-invites/") + kInvite + "/accept"),
        FakeReply::json(200, nlohmann::json{{"invite",
                                             {{"inviteId", kInvite},
                                              {"from", {{"playerId", "p1"}, {"displayName", "Ann"}}},
                                              {"to", {{"playerId", "me"}, {"displayName", "Me"}}},
                                              {"status", "accepted"},
                                              {"createdAt", "2026-03-01T10:00:00Z"},
                                              {"expiresAt", "2026-03-01T10:05:00Z"}}},
                                            {"join", {{"state", state}}},
                                            {"launch", {{"state", "started"}}}}
                                 .dump()));
  }
  // Play tickets only: the module session takes its own ticket for the social calls.
  std::size_t tickets() {
    std::size_t n = 0;
    for (const auto& r : app_->account_fake->requests_to("POST", "/v1/launch-tickets"))
      n += nlohmann::json::parse(r.body).value("purpose", "") == "play";
    return n;
  }

  // Declared first, so the data folders already point into the temporary folder when the other
  // members are built and still do when they are destroyed.
  test::PlayFolders folders_;
  test::StarterStandIn starter_;
  fs::path game_;
  std::unique_ptr<commands::testing::ModulesApp> app_;
};

// Nothing is scripted for the acceptance here: the module fake's own answer to a pending invite
// has the join state "waitingGame".
TEST_F(PartyInvite, AJoinThatWaitsForTheGameStartsIt) {
  auto [status, answer] = accept();
  ASSERT_EQ(status, 200) << answer.dump();
  EXPECT_EQ(answer["invite"]["status"], "accepted");
  EXPECT_EQ(answer["join"], Json::parse(R"({"state":"waitingGame"})"));
  EXPECT_EQ(answer["launch"], Json::parse(R"({"state":"started"})"));
  EXPECT_TRUE(starter_.wait_record());
  EXPECT_EQ(tickets(), 1u);
  // Waits for the starter's exit, so that the launch does not run on into TearDown, where the app
  // goes away.
  ASSERT_TRUE(test::hooks().wait([](test::HookRecorder& r) { return !r.exits.empty(); }));
}

TEST_F(PartyInvite, AGameThatRunsIsNotStartedAgain) {
  // Marks the game as running without any process behind it. The returned generation is what
  // clear() needs to take this record away again.
  const auto generation = launch::adapter_launch_state().record(4242, "gravewind");
  auto [status, answer] = accept();
  // Cleared before the first ASSERT: a failing ASSERT leaves the test at once, and the record
  // would stay behind for later cases.
  EXPECT_TRUE(launch::adapter_launch_state().clear(generation));
  ASSERT_EQ(status, 200) << answer.dump();
  EXPECT_EQ(answer["launch"], Json::parse(R"({"state":"running"})"));
  EXPECT_EQ(tickets(), 0u);
}

TEST_F(PartyInvite, OtherJoinStatesNeedNoGameAndTheServiceStageIsReplaced) {
  for (const std::string state : {"joined", "waitingLeader", "failed"}) {
    answer_join(state);
    auto [status, answer] = accept();
    ASSERT_EQ(status, 200) << answer.dump();
    EXPECT_EQ(answer["join"]["state"], state);
    EXPECT_EQ(answer["launch"], Json::parse(R"({"state":"notNeeded"})")) << state;
  }
  EXPECT_EQ(tickets(), 0u);
  // Read straight from answers the service could give: anything but the text "waitingGame".
  for (const char* text : {R"({"join":{"state":"waitingGame "}})", R"({"join":{"state":3}})",
                           R"({"join":"waitingGame"})", "{}", "null"}) {
    // Only an exact text counts: a trailing space, a number, a join that is no object, a missing
    // join and a null answer must all be read without being taken for a waiting game.
    EXPECT_NE(invite_join_state(Json::parse(text)), "waitingGame") << text;
  }
  EXPECT_EQ(play_state_payload("failed", "CORE_X {\"a\":\"b\"}").dump(),
            R"({"state":"failed","code":"CORE_X {\"a\":\"b\"}"})");
}

TEST_F(PartyInvite, AFailedStartStillAcceptsWithItsCode) {
  // The applied record still lists the starter, so its absence is reported as a missing file. The
  // acceptance stays a 200; the failure shows only in the launch stage.
  fs::remove(starter_.exe());
  auto [status, answer] = accept();
  ASSERT_EQ(status, 200) << answer.dump();
  EXPECT_EQ(answer["invite"]["status"], "accepted");
  EXPECT_EQ(answer["launch"], Json::parse(R"({"state":"failed","code":"CORE_GAME_FILE_MISSING"})"));
}

TEST_F(PartyInvite, ARefusedAcceptanceFailsWithTheSocialErrorAndStartsNothing) {
  auto [first, accepted] = accept();
  ASSERT_EQ(first, 200);
  ASSERT_TRUE(test::hooks().wait([](test::HookRecorder& r) { return !r.exits.empty(); }));
  // The invite is no longer pending: the service refuses a second acceptance.
  auto [status, refused] = accept();
  EXPECT_EQ(status, 400);
  EXPECT_EQ(refused["code"], "INVITE_CLOSED");
  EXPECT_FALSE(refused.contains("launch"));
  // The one ticket belongs to the first acceptance; a second would mean that the refused one had
  // gone on to a launch.
  EXPECT_EQ(tickets(), 1u);
}

}  // namespace
}  // namespace qlm::play
