// game_play end to end through the headless host: the real play flow over a game folder of the
// test build with the stand-in starter, the account fake for the ticket, the scripted prompts.
#include <gtest/gtest.h>

#include <iostream>

#include "../overlay/fake_update_host.hpp"
#include "../qlmid/flows_harness.hpp"
#include "app/log_writer.hpp"
#include "commands/play_commands.hpp"
#include "game_hook_recorder.hpp"
#include "game_modules/modules_state.hpp"
#include "launch/adapters/adapter_records.hpp"
#include "overlay/state_folder.hpp"
#include "overlay/update_state.hpp"
#include "play/gravewind_starter.hpp"
#include "play_fixture.hpp"
#include "prompt_host.hpp"
#include "game_modules/library_state.hpp"
#include "run_changes.hpp"
#include "servers/change_gate.hpp"
#include "servers/server_list_file.hpp"
#include "servers/server_resolution.hpp"
#include "starter_stand_in.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;
using fw::Json;

// The update controller the play flow asks before a start: a real one over the tests' host, whose
// answers a case sets.
struct UpdateController {
  std::shared_ptr<test::FakeUpdateHost> host = std::make_shared<test::FakeUpdateHost>();
  std::shared_ptr<overlay::UpdateState> state = overlay::new_update_state(
      overlay::update_state_folder(), host, std::make_shared<overlay::UpdateSettings>(), nullptr);
};

class PlayCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    test::hooks().reset();
    game_ = test::install_test_build(starter_.folder());
    fs::permissions(starter_.exe(), fs::perms(0755));  // the build's files are made 0644
    folders_.stored_choice(game_);
    folders_.applied(game_, std::make_pair(starter_.pin().sha256, starter_.pin().size));
    fs::remove(game_ / "qlm-start.json");
    starter_.script({"read=qlm-start.json", "print=game-started", "sleep_ms=300", "exit_code=0"});
    ASSERT_TRUE(account_.sign_in("acc-1"));
    account_.fake->set_ticket_device_id(account_.client->device_id().device_id);
  }
  void TearDown() override { test::run_changes().app = nullptr; }

  test::PromptHost& host(const std::string& prompts = "[]",
                         std::shared_ptr<game_modules::ModulesState> modules = nullptr,
                         std::shared_ptr<overlay::UpdateState> update = nullptr) {
    host_.reset();
    host_ = std::make_unique<test::PromptHost>(
        folders_.temp(), prompts, commands::play_commands(),
        [this, modules, update](fw::App& app) -> std::expected<void, std::string> {
          app.states().manage(std::make_shared<qlmid::QlmId>(account_.client));
          app.states().manage(std::make_shared<game_modules::LibraryState>(folders_.temp()));
          if (modules) app.states().manage(modules);
          if (update) app.states().manage(update);
          return {};
        });
    test::run_changes().app = &host_->app();
    return *host_;
  }
  std::pair<int, Json> play(const std::string& game = "gravewind") {
    return host_->hosted().call("game_play", Json{{"gameId", game}}.dump());
  }
  std::string log() { return test::read_file(*app::log_folder() / "launcher.log"); }
  bool launch_over() {
    return test::hooks().wait([](test::HookRecorder& r) { return !r.exits.empty(); }) &&
           launch::adapter_launch_state().running_game() == std::nullopt;
  }

  test::StarterStandIn starter_;
  test::PlayFolders folders_;
  qlmid::testing::FlowsHarness account_;
  fs::path game_;
  std::unique_ptr<test::PromptHost> host_;
};

TEST_F(PlayCommand, PlayStartsTheStarterWithItsTicketAndFollowsIt) {
  auto& changes = test::run_changes();
  const int before = changes.count.load();
  host();
  EXPECT_EQ(play(), (std::pair<int, Json>{200, nullptr}));
  // The starter file, byte for byte, written before the start.
  EXPECT_EQ(test::read_file(game_ / "qlm-start.json"), kStarterJson);
  auto record = starter_.wait_record();
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["read"], kStarterJson);  // what the starter read of its file
  const auto argv = (*record)["argv"];
  ASSERT_EQ(argv.size(), 5u);
  EXPECT_EQ(argv[1], "--ticket");
  EXPECT_TRUE(argv[2].get<std::string>().starts_with("qlmt_"));
  EXPECT_EQ(argv[3], "--device");
  EXPECT_EQ(argv[4], account_.client->device_id().device_id);
  EXPECT_EQ(account_.only_body("POST", "/v1/launch-tickets"),
            nlohmann::json::parse(R"({"game_id":"gravewind","platform":"windows","purpose":"play"})"));
  ASSERT_TRUE(launch_over());
  {
    std::lock_guard lock(test::hooks().mutex);
    EXPECT_EQ(test::hooks().started, 1);  // "game-started" seen while the starter ran
    EXPECT_EQ(test::hooks().exits, (std::vector<std::pair<std::string, std::uint32_t>>{{"gravewind", 0u}}));
  }
  // The start and the end of the starter; the watcher adds one more once nothing runs.
  EXPECT_TRUE(changes.wait_for(before + 3));
  const auto text = log();
  EXPECT_NE(text.find("play: production=true launch folder=known"), std::string::npos);
  EXPECT_NE(text.find("play: before_play ok, overlay off or nothing applied"), std::string::npos);
  EXPECT_NE(text.find("play: qlm-start.json written"), std::string::npos);
  // The ticket never reaches a log.
  EXPECT_EQ(text.find(argv[2].get<std::string>()), std::string::npos);
  // The gate is free again.
  EXPECT_TRUE(servers::try_prepare_launch());
}

TEST_F(PlayCommand, TheChecksRefuseInTheirOrder) {
  host();
  // A launch already under way.
  const auto generation = launch::adapter_launch_state().record(4242, "gravewind");
  EXPECT_EQ(play(), (std::pair<int, Json>{400, "CORE_LAUNCH_ALREADY_RUNNING"}));
  EXPECT_NE(log().find("play: refused, the game already runs"), std::string::npos);
  EXPECT_TRUE(launch::adapter_launch_state().clear(generation));

  EXPECT_EQ(play("othergame"), (std::pair<int, Json>{400, "CORE_GAME_LAUNCH_DISABLED"}));

  // The update controller's pre-play step: its code comes back whole, the log shows only a known
  // code. With the overlay off, a file the applied release put there and that changed since.
  {
    UpdateController update;
    update.host->keys = false;
    folders_.applied(game_, std::make_pair(std::string(64, 'e'), 99));
    host("[]", nullptr, update.state);
    EXPECT_EQ(play(), (std::pair<int, Json>{400, R"(CORE_GAME_FILES_OVERLAY_CHANGED {"count":"1"})"}));
    EXPECT_NE(log().find("play: before_play refused (out-of-scope)"), std::string::npos);
    // With the overlay on, a game the controller sees running.
    update.host->keys = true;
    update.host->busy = true;
    EXPECT_EQ(play(), (std::pair<int, Json>{400, "CORE_LAUNCH_ALREADY_RUNNING"}));
    EXPECT_NE(log().find("play: before_play refused (CORE_LAUNCH_ALREADY_RUNNING)"), std::string::npos);
    folders_.applied(game_, std::make_pair(starter_.pin().sha256, starter_.pin().size));
    host();
  }

  // Another holder of the preparation gate.
  {
    auto held = servers::change_gate().try_acquire();
    ASSERT_TRUE(held);
    EXPECT_EQ(play(), (std::pair<int, Json>{400, "CORE_LAUNCH_ALREADY_PREPARING"}));
  }

  // The applied release names another starter build.
  folders_.applied(game_, std::make_pair(std::string(64, 'e'), 99));
  EXPECT_EQ(play(), (std::pair<int, Json>{400, "CORE_GAME_GRAVEWIND_STARTER_OUTDATED"}));
  // No starter program where the applied release put one.
  fs::remove(starter_.exe());
  EXPECT_EQ(play(), (std::pair<int, Json>{400, "CORE_GAME_FILE_MISSING"}));
  EXPECT_NE(log().find("play: starter gate refused (CORE_GAME_FILE_MISSING)"), std::string::npos);
  // Nothing applied: only the two starter files are asked for.
  fs::remove(overlay::update_state_folder() / "applied.json");
  EXPECT_EQ(play(), (std::pair<int, Json>{400, "CORE_GAME_GRAVEWIND_STARTER_UNAVAILABLE"}));
  EXPECT_EQ(test::hooks().exits.size(), 0u);
  EXPECT_EQ(account_.fake->count("POST", "/v1/launch-tickets"), 0u);
}

TEST_F(PlayCommand, AFailedTicketStartsNothingAndFreesTheGate) {
  host();
  account_.fake->script("POST", "/v1/launch-tickets",
                        fakes::FakeReply::json(429, R"({"code":"RATE_LIMITED"})"));
  EXPECT_EQ(play(), (std::pair<int, Json>{400, "CORE_GAME_TICKET_RATE_LIMITED"}));
  account_.fake->stop();  // the account service cannot be reached
  EXPECT_EQ(play(), (std::pair<int, Json>{400, "CORE_GAME_TICKET_NETWORK"}));
  EXPECT_FALSE(fs::exists(starter_.record_path()));
  EXPECT_EQ(launch::adapter_launch_state().running_game(), std::nullopt);
  EXPECT_TRUE(servers::try_prepare_launch());
}

TEST_F(PlayCommand, MaintenanceRefusesFirstAndAMissingFolderAsksForOne) {
  auto modules = std::make_shared<game_modules::ModulesState>(
      std::vector<game_modules::PinnedBase>{{"gravewind", "news.v1", "https://127.0.0.1:9/launcher/v1"}});
  game_modules::MaintenanceEntry blocked;
  blocked.record.play_blocked = true;
  blocked.fetched_at = std::chrono::steady_clock::now();
  modules->maintenance().store({"gravewind", "en"}, blocked);
  host("[]", modules);
  const auto generation = launch::adapter_launch_state().record(4242, "gravewind");
  EXPECT_EQ(play(), (std::pair<int, Json>{400, "CORE_GAME_MAINTENANCE"}));  // before the running check
  EXPECT_TRUE(launch::adapter_launch_state().clear(generation));

  // No folder known: the picker opens; cancelling it ends the play.
  fs::remove(folders_.data_dir() / "gravewind-starter.json");
  host(R"([{"cancel":true}])");
  EXPECT_EQ(play(), (std::pair<int, Json>{400, "CORE_GAME_GRAVEWIND_STARTER_MISSING"}));
  EXPECT_EQ(host_->prompts().size(), 1u);
}

TEST_F(PlayCommand, TheGameStatesAndTheAdapters) {
  host();
  auto [status, states] = host_->hosted().call("game_states");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(states, Json::parse(R"([{"gameId":"gravewind","installed":true,"running":false}])"));
  EXPECT_EQ(host_->hosted().call("game_adapters_status"),
            (std::pair<int, Json>{200, Json::parse(R"([{"gameId":"gravewind","enabled":true}])")}));
  const auto generation = launch::adapter_launch_state().record(4242, "gravewind");
  EXPECT_EQ(host_->hosted().call("game_states").second,
            Json::parse(R"([{"gameId":"gravewind","installed":true,"running":true}])"));
  EXPECT_TRUE(launch::adapter_launch_state().clear(generation));
  fs::remove(folders_.data_dir() / "gravewind-starter.json");
  EXPECT_EQ(host_->hosted().call("game_states").second,
            Json::parse(R"([{"gameId":"gravewind","installed":false,"running":false}])"));
}

TEST_F(PlayCommand, ASelectedLocalServerCountsOnlyItsOwnCopyOnTheGamePageAndForPlay) {
  host();
  const auto states = [this] {
    return host_->hosted().call("game_states").second.at(0).at("installed").get<bool>();
  };
  const auto lan = servers::add_server_body(folders_.data_dir(),
                                            {servers::ServerKind::local, "LAN", "http://127.0.0.1:9", {}});
  ASSERT_TRUE(lan);
  ASSERT_TRUE(servers::select_server_body(folders_.data_dir(), lan->id));
  const auto official_exe = game_ / "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe";
  ASSERT_TRUE(fs::is_regular_file(official_exe));
  folders_.install_config(official_exe);
  fs::path own = folders_.temp() / "lan-copy/Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe";
  fs::create_directories(own.parent_path());
  test::write_file(own, "a copy of the game");
  // The official folder's starter is there, but it is not this server's copy.
  const auto refused = [&](const std::string& code) {
    const auto [status, answer] = play();
    EXPECT_EQ(status, 400);
    EXPECT_EQ(answer.get<std::string>().substr(0, code.size()), code) << answer;
    EXPECT_TRUE(host_->prompts().empty());  // refused before any folder dialog
    EXPECT_FALSE(fs::exists(starter_.record_path()));
  };
  EXPECT_FALSE(states());
  refused("CORE_INSTALL_EXE_NOT_FOUND");
  ASSERT_TRUE(servers::set_server_game_folder(folders_.data_dir(), lan->id, own));
  EXPECT_TRUE(states());
  // The official install now lies in the server's folder: its folder is no copy of its own.
  fs::remove(folders_.data_dir() / "gravewind-starter.json");
  folders_.install_config(own);
  EXPECT_FALSE(states());
  refused("CORE_INSTALL_FOLDER_IS_OFFICIAL");
  // Back on the official server its install counts again.
  ASSERT_TRUE(servers::select_server_body(folders_.data_dir(), "official"));
  EXPECT_TRUE(states());
}

}  // namespace
}  // namespace qlm::play
