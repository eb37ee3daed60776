#include "launch/process/game_start.hpp"

#include <gtest/gtest.h>

#include "app/launch_flags.hpp"
#include "launch/process/game_jobs.hpp"
#include "launch/process/running_game.hpp"
#include "stand_in.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;
using test::StandIn;

class GameStart : public ::testing::Test {
 protected:
  GameStart() {
    env_.set("LOCALAPPDATA", (dir_.path() / "local").string());
    env_.set("APPDATA", (dir_.path() / "roaming").string());
    session_ = dir_.path() / "session";
    fs::create_directories(session_);
  }

  GameStartRequest request() const {
    GameStartRequest r;
    r.game_exe = game_.exe();
    r.exchange_code = platform::SecretText(std::string("exch-code-1"));
    r.account_id = "acc-1";
    r.display_name = "Ana Lima";
    r.environment = {
        "production", "realm-1", "https://realm.example",
        qlmid::EosVoiceIds{"p1", "s1", "d1", "c1", platform::SecretText(std::string_view("x/y+z="))}};
    r.session_folder = session_;
    r.record = LaunchSessionRecord{
        "sid-1",   "2024-05-01T10:00:00.000Z", "acc-1",      "Ana Lima",  game_.exe().string(), "stable",
        "realm-1", game_.folder().string(),    std::nullopt, std::nullopt};
    r.inherited_environment = {"PATH=/usr/bin", "ashveil_backend_url=http://evil.example", "HOME=/home/p",
                               "ASHVEIL_DEBUG_DAMAGE_MULTIPLIER=9"};
    return r;
  }
  std::string session_log() const { return test::read_file(session_ / "launcher.log"); }
  // Under Wine a read right after the launcher's rename can find the record not yet readable:
  // the read is tried again for a while, and a record that never parses reads as null.
  nlohmann::json session_record() const {
    for (int i = 0; i < 500; ++i) {
      auto record = nlohmann::json::parse(test::read_file(session_ / "metadata.json"), nullptr, false);
      if (!record.is_discarded()) return record;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
  }
  // Waits until the watcher has written the exit into the record.
  bool wait_exit_recorded() const {
    for (int i = 0; i < 1000; ++i) {
      const auto record = session_record();
      if (record.is_object() && record.contains("exitCode") && !record.at("exitCode").is_null()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  test::TempFolder dir_;
  test::EnvGuard env_;
  StandIn game_;
  fs::path session_;
};

TEST_F(GameStart, TheGameRunsWithItsArgumentsAndEnvironmentUntilItExits) {
  game_.script({"exit_code=5"});
  ASSERT_TRUE(start_game_process(request()));
  auto seen = game_.wait_record();
  ASSERT_TRUE(seen);
  EXPECT_EQ(
      (*seen)["argv"],
      nlohmann::json({game_.exe().string(), "-DisableEOS", "-EpicPortal", "-AUTH_TYPE=exchangecode",
                      "-AUTH_LOGIN=acc-1", "-AUTH_PASSWORD=exch-code-1", "-epicapp=Morrow", "-epicenv=Prod",
                      "-epicusername=Ana Lima", "-epicuserid=acc-1", "-epicaccountid=acc-1",
                      "-epicsandboxid=grvwnd", "-epicdeploymentid=6c0a3f1e9b2d47a58e1f0c9d3b7a2e64"}));
  EXPECT_EQ((*seen)["env"],
            nlohmann::json({"ASHVEIL_BACKEND_URL=https://realm.example", "ASHVEIL_EOS_CLIENT_ID=c1",
                            "ASHVEIL_EOS_CLIENT_SECRET=x/y+z=", "ASHVEIL_EOS_DEPLOYMENT_ID=d1",
                            "ASHVEIL_EOS_PRODUCT_ID=p1", "ASHVEIL_EOS_SANDBOX_ID=s1",
                            "ASHVEIL_RUNTIME_PROFILE=production", "HOME=/home/p", "PATH=/usr/bin"}));
  EXPECT_EQ((*seen)["cwd"], game_.folder().string());
  const auto pid = (*seen)["pid"].get<std::uint32_t>();
  EXPECT_EQ(running_game_pid().load(), pid);
  EXPECT_EQ(running_game_server(), "realm-1");
  EXPECT_EQ(session_log_path(), session_);
  EXPECT_TRUE(direct_start_in_progress().load() == false);

  game_.release();
  ASSERT_TRUE(wait_exit_recorded());
  const auto record = session_record();
  EXPECT_EQ(record["exitCode"], 5);
  EXPECT_TRUE(record["exitedAt"].is_string());
  EXPECT_EQ(record["launchSessionId"], "sid-1");
  EXPECT_EQ(running_game_pid().load(), 0u);
  EXPECT_EQ(session_log_path(), std::nullopt);
  const auto log = session_log();
  EXPECT_NE(log.find("process created (pid " + std::to_string(pid) + ")"), std::string::npos);
  EXPECT_NE(log.find("post-spawn crash check passed; monitoring in background"), std::string::npos);
  EXPECT_NE(log.find("exited (code 5)"), std::string::npos);
  EXPECT_EQ(log.find("exch-code-1"), std::string::npos);
}

TEST_F(GameStart, AGameEndedWithALargeCodeIsRecordedAsAnUnsignedNumber) {
  game_.script({"child=1"});
  ASSERT_TRUE(start_game_process(request()));
  auto seen = game_.wait_record();
  ASSERT_TRUE(seen);
  ASSERT_TRUE(terminate_game_jobs(3221225477u));
  ASSERT_TRUE(wait_exit_recorded());
  EXPECT_EQ(session_record()["exitCode"].get<std::uint64_t>(), 3221225477u);
  EXPECT_NE(session_log().find("exited (code 3221225477)"), std::string::npos);
  EXPECT_TRUE(test::wait_gone((*seen)["child"].get<int>()));
}

TEST_F(GameStart, AGameThatEndsAtOnceIsReportedWithItsCode) {
  game_.script({"exit_code=3"}, false);
  auto started = start_game_process(request());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().text(), "CORE_LAUNCH_EXITED_IMMEDIATELY {\"code\":\"3\"}");
  EXPECT_EQ(session_record()["exitCode"], 3);
  EXPECT_EQ(running_game_pid().load(), 0u);
  EXPECT_EQ(session_log_path(), std::nullopt);
  EXPECT_NE(session_log().find("exited immediately (code 3)"), std::string::npos);
}

TEST_F(GameStart, EveryRefusalComesBeforeAnyProcess) {
  game_.script({}, false);
  struct Case {
    std::string name, code, logged;
    std::function<void(GameStartRequest&)> change;
  } cases[] = {
      {"no folder", "CORE_LAUNCH_INVALID_INSTALL_PATH", "", [](auto& r) { r.game_exe = "Game.exe"; }},
      {"quote in name", "GAME_ARGUMENT_INVALID",
       "game arguments rejected: a value the command line cannot carry",
       [](auto& r) { r.display_name = "Ana \"L\""; }},
      {"name ends in backslash", "GAME_ARGUMENT_INVALID", "game arguments rejected",
       [](auto& r) { r.display_name = "Ana Lima\\"; }},
      {"profile case", "CORE_LAUNCH_INVALID_PROFILE",
       "game environment rejected: CORE_LAUNCH_INVALID_PROFILE",
       [](auto& r) { r.environment.runtime_profile = "Production"; }},
      {"address form", "CORE_LAUNCH_INVALID_ADDRESS",
       "game environment rejected: CORE_LAUNCH_INVALID_ADDRESS",
       [](auto& r) { r.environment.backend_base = "https://realm.example/path"; }},
      {"missing program", "CORE_LAUNCH_START_FAILED", "CreateProcess failed (error 2)",
       [](auto& r) { r.game_exe = r.game_exe.parent_path() / "missing.exe"; }},
#ifndef _WIN32
      // A prctl option the kernel does not know. (Wine applies no mitigation policy, so refuses
      // none: the Windows form's refusal cannot be reached there.)
      {"mitigation", "CORE_LAUNCH_START_FAILED", "CreateProcess failed (error 22)",
       [](auto& r) {
         r.mitigations.push_back(platform::Mitigation{0x7fff0001, 1});
       }},
#endif
  };
  for (auto& c : cases) {
    auto r = request();
    c.change(r);
    auto started = start_game_process(std::move(r));
    ASSERT_FALSE(started) << c.name;
    EXPECT_EQ(started.error().text(), c.code) << c.name;
    if (!c.logged.empty()) {
      EXPECT_NE(session_log().find(c.logged), std::string::npos) << c.name;
    }
    EXPECT_FALSE(fs::exists(game_.record_path())) << c.name;
    EXPECT_EQ(running_game_pid().load(), 0u);
    EXPECT_EQ(test::children_left(), "") << c.name;
  }
}

// The last check's refusal ends the suspended game and is the answer, details and all; the
// session log names only its code.
TEST_F(GameStart, ARefusedLastCheckEndsTheGameAndAnswersTheRefusalWhole) {
  game_.script({}, false);
  auto r = request();
  r.before_resume = []() -> std::expected<void, app::CodedError> {
    return std::unexpected(app::CodedError("CORE_VERIFY_FILE_IDENTITY", {{"name", "Ashveil.dll"}}));
  };
  auto started = start_game_process(std::move(r));
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().text(), R"(CORE_VERIFY_FILE_IDENTITY {"name":"Ashveil.dll"})");
  const auto log = session_log();
  EXPECT_NE(log.find("the checked files changed before the start: "), std::string::npos);
  EXPECT_EQ(log.find("Ashveil.dll"), std::string::npos);
  EXPECT_FALSE(fs::exists(game_.record_path()));
  EXPECT_EQ(running_game_pid().load(), 0u);
  EXPECT_EQ(test::children_left(), "");
}

TEST_F(GameStart, AStartWaitsForNoOtherAndNotForAnUpdate) {
  game_.script({}, false);
  direct_start_in_progress().store(true);
  EXPECT_EQ(start_game_process(request()).error().text(), "CORE_LAUNCH_ALREADY_PREPARING");
  direct_start_in_progress().store(false);
  app::launcher_update_installing().store(true);
  EXPECT_EQ(start_game_process(request()).error().text(), "CORE_LAUNCH_UPDATE_INSTALLING");
  app::launcher_update_installing().store(false);
  EXPECT_NE(session_log().find("launcher update installing: the game was not started"), std::string::npos);
  EXPECT_FALSE(fs::exists(game_.record_path()));
}

TEST_F(GameStart, VoiceIdsPassOnlyAllTogether) {
  game_.script({});
  auto r = request();
  r.environment.eos_voice->client_secret = platform::SecretText(std::string_view("has space"));
  r.environment.backend_base.reset();
  ASSERT_TRUE(start_game_process(std::move(r)));
  auto seen = game_.wait_record();
  ASSERT_TRUE(seen);
  EXPECT_EQ((*seen)["env"],
            nlohmann::json({"ASHVEIL_RUNTIME_PROFILE=production", "HOME=/home/p", "PATH=/usr/bin"}));
  game_.release();
  ASSERT_TRUE(wait_exit_recorded());
}

}  // namespace
}  // namespace qlm::launch
