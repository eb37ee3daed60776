// The install commands through the headless host against the fake module host serving the tiny
// test build: the overview and the folder choice, an install from start to done, pause, a
// restart of the launcher and resume, repair, the picked game folder of a server and the
// install status, and the pending first run.
#include "commands/install_commands.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "app/first_run_state.hpp"
#include "app/prompt_slot.hpp"
#include "downloads/download_manager.hpp"
#include "fakes/module_service.hpp"
#include "framework/hosted_app.hpp"
#include "game_modules/module_session.hpp"
#include "game_modules/module_support.hpp"
#include "game_modules/modules_state.hpp"
#include "install/base/base_install_items.hpp"
#include "install/base/base_install_job.hpp"
#include "install/game_build.hpp"
#include "install/install_folders.hpp"
#include "install_config/install_config.hpp"
#include "support/eventually.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

namespace fs = std::filesystem;
using fw::Json;

class InstallCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    game_modules::testing::use_test_authority();
    module.serve_base_build(fs::path(QLM_TEST_BUILD_FOLDER) / "files.json", test::test_build_files());
    issuer->sign_in("acc-1");
    env.set("APPDATA", (dir.path() / "roaming").string());
    env.set("HOME", (dir.path() / "home").string());
    fs::create_directories(dir.path() / "home");
    test::write_file(prompts, "[]");
    app::native_prompt_slot().reset_for_tests();
    start_launcher();
  }
  void TearDown() override {
    if (auto job = install::base_install_job()) wait_idle();
    host_.reset();
    install::reset_base_install_job_for_tests();
    install::remember_install_folder(std::nullopt);
  }
  // One launcher: its states, the download queue and the base install's items over the files
  // of the application-data folder, as a start of the launcher builds them.
  void start_launcher() {
    install::reset_base_install_job_for_tests();
    fw::headless::HeadlessOptions options;
    options.prompts = prompts;
    host_ = std::make_unique<test::HostedApp>(
        commands::install_commands(), options, [this](fw::App& app) -> std::expected<void, std::string> {
          std::vector<game_modules::PinnedBase> bases{{"gravewind", "news.v1", module.news_base()},
                                                      {"gravewind", "social.v1", module.social_base()}};
          app.states().manage<game_modules::ModuleSession>(session, "ModuleSession");
          app.states().manage<app::FirstRunState>(first_run, "FirstRunState");
          app.states().manage<game_modules::ModulesState>(std::make_shared<game_modules::ModulesState>(bases),
                                                          "ModulesState");
          auto downloads = std::make_shared<downloads::DownloadManager>(
              downloads::DownloadHistory::load(dir.path() / "roaming/com.quillmor.launcher/downloads"));
          app.states().manage<downloads::DownloadManager>(downloads, "DownloadManager");
          install::create_base_install_items(app, downloads);
          return {};
        });
  }
  std::pair<int, Json> call(const std::string& name, const std::string& body = "{}") {
    app::native_prompt_slot().reset_for_tests();
    return host_->call(name, body);
  }
  void answer_prompts(const std::string& json) { test::write_file(prompts, json); }
  // The job's record once its run and completion steps have ended (the snapshot command is no
  // page's).
  Json wait_idle() {
    auto job = install::base_install_job();
    EXPECT_TRUE(test::eventually([&] { return job->settled(); }));
    const auto last = job->base_install_snapshot();
    return last ? Json(*app::to_json_value(*last)) : Json(nullptr);
  }
  fs::path data() const { return dir.path() / "roaming/com.quillmor.launcher"; }

  // Reads the main window's event stream until `until` appears in it (at most 20 s).
  std::thread listen_events(std::string& seen, std::string until) {
    return std::thread([this, &seen, until] {
      auto c = host_->client();
      c.set_read_timeout(20, 0);
      c.Get("/__qlm/events", {{"X-QLM-Token", host_->token()}}, [&](const char* data, size_t n) {
        seen.append(data, n);
        return seen.find(until) == std::string::npos;
      });
    });
  }

  test::TempFolder dir;
  test::EnvGuard env;
  fs::path prompts = dir.path() / "prompts.json";
  fakes::ModuleServiceFake module;
  std::shared_ptr<game_modules::testing::ScriptedIssuer> issuer = std::make_shared<game_modules::testing::ScriptedIssuer>();
  std::shared_ptr<game_modules::ModuleSession> session = std::make_shared<game_modules::ModuleSession>(issuer);
  std::shared_ptr<app::FirstRunState> first_run = std::make_shared<app::FirstRunState>(false);
  std::unique_ptr<test::HostedApp> host_;
};

TEST_F(InstallCommands, TheOverviewAndTheFolderChoice) {
  auto [status, overview] = call("game_install_overview");
  ASSERT_EQ(status, 200) << overview;
  const auto home_target = (dir.path() / "home/Games/Gravewind").string();
  EXPECT_EQ(overview["defaultFolder"]["gameDir"], home_target);
  EXPECT_EQ(overview["installBytes"], overview["downloadBytes"]);
  EXPECT_EQ(overview["defaultFolder"]["requiredBytes"].get<std::uint64_t>(),
            overview["installBytes"].get<std::uint64_t>() + 1'073'741'824u);
  EXPECT_EQ(overview["defaultFolder"]["enoughSpace"], true);
  EXPECT_EQ(overview["defaultFolder"]["hasGame"], false);
  EXPECT_TRUE(overview["pending"].is_null());
  EXPECT_TRUE(overview["job"].is_null());
  const auto keys = overview.dump();
  EXPECT_LT(keys.find("installBytes"), keys.find("defaultFolder"));

  fs::create_directories(dir.path() / "Games");
  answer_prompts(R"([{"folder":")" + (dir.path() / "Games").string() + R"("},{"cancel":true}])");
  auto [chose, space] = call("game_install_choose_folder");
  ASSERT_EQ(chose, 200) << space;
  EXPECT_EQ(space["gameDir"], (dir.path() / "Games/Gravewind").string());
  EXPECT_EQ(call("game_install_overview").second["defaultFolder"]["gameDir"], (dir.path() / "Games/Gravewind").string());
  EXPECT_EQ(call("game_install_choose_folder"), std::make_pair(200, Json(nullptr)));
  // A second dialog within a second of the last one closing is refused.
  auto [busy_status, busy] = host_->call("game_install_choose_folder");
  EXPECT_EQ(busy_status, 400);
  EXPECT_EQ(busy, "CORE_REALM_PROMPT_BUSY");
}

TEST_F(InstallCommands, InstallRepairAndTheInstallStatus) {
  fs::create_directories(dir.path() / "Games");
  answer_prompts(R"([{"folder":")" + (dir.path() / "Games").string() + R"("}])");
  ASSERT_EQ(call("game_install_choose_folder").first, 200);
  std::string events;
  auto listener = listen_events(events, R"("state":"done")");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto [status, started] = call("game_install_start");
  ASSERT_EQ(status, 200) << started;
  EXPECT_EQ(started["state"], "running");
  EXPECT_EQ(started["phase"], "preparing");
  EXPECT_EQ(started["cdn"], "127.0.0.1");
  EXPECT_EQ(call("game_install_start").second, "CORE_GAME_INSTALL_ALREADY_RUNNING");
  const Json done = wait_idle();
  EXPECT_EQ(done["state"], "done") << done;
  listener.join();
  // The progress reaches the main window, from the start's record to the end's.
  EXPECT_NE(events.find("event: game-install-progress\ndata: {\"state\":\"running\",\"mode\":\"install\""),
            std::string::npos) << events.substr(0, 400);
  EXPECT_NE(events.find(R"("state":"done")"), std::string::npos);
  const fs::path game = dir.path() / "Games/Gravewind";
  EXPECT_EQ(install::read_install_config(data()), install::game_exe_in_root(game).string());
  // The remembered choice is gone after the start.
  EXPECT_EQ(call("game_install_overview").second["defaultFolder"]["gameDir"], (dir.path() / "home/Games/Gravewind").string());

  // The test build carries no runtime files: the status says a repair of them is needed.
  auto [got, install_status] = call("get_install_status", R"({"serverId":null})");
  ASSERT_EQ(got, 200) << install_status;
  EXPECT_EQ(install_status["located"], true);
  EXPECT_EQ(install_status["exePath"], install::game_exe_in_root(game).string());
  EXPECT_EQ(install_status["runtimeRepairRequired"], true);
  EXPECT_EQ(install_status["error"], "CORE_INSTALL_BINARIES_CORRUPT");
  EXPECT_EQ(install_status["targetChangelist"], 647472);
  EXPECT_EQ(install_status["serverKind"], "official");
  EXPECT_TRUE(install_status["playBlockedReason"].is_null());
  EXPECT_EQ(call("get_install_status", R"({"serverId":"nope"})").second, "CORE_SERVERS_NOT_IN_LIST");

  test::write_file(game / "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe", "damaged");
  auto [repair_status, repairing] = call("game_install_repair");
  ASSERT_EQ(repair_status, 200) << repairing;
  EXPECT_EQ(repairing["mode"], "repair");
  EXPECT_EQ(wait_idle()["state"], "done");
  EXPECT_EQ(test::read_file(game / "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe"),
            test::read_file(test::test_build_files() / "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe"));
  EXPECT_EQ(call("game_install_resume").second, "CORE_GAME_INSTALL_NOTHING_TO_RESUME");
}

TEST_F(InstallCommands, APausedInstallResumesAfterARestart) {
  for (const auto& e : install::base_manifest()->entries)
    module.base_shelf().fault(e.sha256, fakes::FileShelf::stall_at(0, std::chrono::milliseconds(600)));
  ASSERT_EQ(call("game_install_start").first, 200);
  const auto paused = call("game_install_pause");
  EXPECT_EQ(paused.second["state"], "pausing");
  EXPECT_EQ(wait_idle()["state"], "paused");
  EXPECT_TRUE(fs::exists(data() / "base-install.json"));

  // A new launcher over the same files: the job is idle, the pending install shows.
  host_.reset();
  start_launcher();
  EXPECT_EQ(install::base_install_job()->base_install_snapshot(), std::nullopt);
  EXPECT_EQ(host_->call("game_install_snapshot").second, "Command game_install_snapshot not allowed by ACL");
  auto overview = call("game_install_overview").second;
  ASSERT_FALSE(overview["pending"].is_null()) << overview;
  EXPECT_EQ(overview["pending"]["gameDir"], (dir.path() / "home/Games/Gravewind").string());
  EXPECT_EQ(overview["pending"]["mode"], "install");
  EXPECT_GT(overview["pending"]["downloadTotal"].get<std::uint64_t>(), 0u);
  auto [status, resumed] = call("game_install_resume");
  ASSERT_EQ(status, 200) << resumed;
  EXPECT_EQ(wait_idle()["state"], "done");
  EXPECT_FALSE(fs::exists(data() / "base-install.json"));
}

// The player quits while the install runs: its thread goes on without the launcher it reported
// to, finishes its files and its records, and reports to nobody.
TEST_F(InstallCommands, AnInstallThatOutlivesTheLauncherFinishesWithoutIt) {
  for (const auto& e : install::base_manifest()->entries)
    module.base_shelf().fault(e.sha256, fakes::FileShelf::stall_at(0, std::chrono::milliseconds(700)));
  ASSERT_EQ(call("game_install_start").first, 200);
  auto job = install::base_install_job();
  host_.reset();
  ASSERT_TRUE(job->running()) << "the run ended before the launcher went";
  EXPECT_EQ(wait_idle()["state"], "done");
  EXPECT_EQ(install::read_install_config(data()), install::game_exe_in_root(dir.path() / "home/Games/Gravewind").string());
  EXPECT_FALSE(fs::exists(data() / "base-install.json"));
}

TEST_F(InstallCommands, StartRefusalsReachThePage) {
  issuer->sign_out();
  EXPECT_EQ(call("game_install_start").second, "CORE_GAME_INSTALL_SIGN_IN");
  issuer->sign_in("acc-1");
  EXPECT_EQ(call("game_install_repair").second, "CORE_GAME_INSTALL_LOCATE_FIRST");
  EXPECT_EQ(call("game_install_resume").second, "CORE_GAME_INSTALL_NOTHING_TO_RESUME");
  EXPECT_TRUE(call("game_install_pause").second.is_null());
  // A chosen folder that holds other things.
  const auto documents = dir.path() / "Documents" / "Gravewind";
  fs::create_directories(documents);
  test::write_file(documents / "notes.txt", "x");
  answer_prompts(R"([{"folder":")" + documents.string() + R"("}])");
  ASSERT_EQ(call("game_install_choose_folder").first, 200);
  EXPECT_EQ(call("game_install_start").second, "CORE_GAME_INSTALL_FOLDER_NOT_EMPTY");
}

// Every way a folder enters the install: picked with a trailing "/", read back from a pending
// record, derived from install.json for a repair. Where the folder itself is a link each is
// refused, and nothing reaches the link's target.
TEST_F(InstallCommands, ALinkedGameFolderIsRefusedHoweverItIsSpelled) {
  const auto target = dir.path() / "elsewhere";
  fs::create_directories(target);
  fs::create_directories(dir.path() / "Games");
  const auto link = dir.path() / "Games" / "Gravewind";
  fs::create_directory_symlink(target, link);
  const std::string not_writable = "CORE_GAME_INSTALL_NOT_WRITABLE";
  const std::vector<std::string> spellings{"/", "//", "/."};
  std::string answers = "[";
  for (const auto& spelling : spellings)
    answers += std::string(answers.size() > 1 ? "," : "") + R"({"folder":")" + link.string() + spelling + R"("})";
  answer_prompts(answers + "]");  // the host reads its answers once, at its first prompt
  for (const auto& spelling : spellings) {
    SCOPED_TRACE(spelling);
    auto [chose, space] = call("game_install_choose_folder");
    ASSERT_EQ(chose, 200) << space;
    EXPECT_EQ(space["gameDir"], link.string());
    EXPECT_EQ(call("game_install_start").second, not_writable);

    test::write_file(data() / "base-install.json",
                     R"({"version":1,"gameDir":")" + link.string() + spelling + R"(","mode":"install"})");
    EXPECT_EQ(call("game_install_overview").second["pending"]["gameDir"], link.string());
    EXPECT_EQ(call("game_install_resume").second, not_writable);
    fs::remove(data() / "base-install.json");

    ASSERT_TRUE(install::write_install_config_in(data(), link.string() + spelling + "/Morrow/Binaries/Win64/" +
                                                             std::string(install::kGameExeName)));
    EXPECT_EQ(call("game_install_repair").second, not_writable);
  }
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_FALSE(fs::exists(data() / "base-install.json"));
}

// The launcher's own folders never take the game, also when a link leads into them.
TEST_F(InstallCommands, AFolderInsideTheLaunchersOwnFoldersIsRefused) {
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  env.set("XDG_CACHE_HOME", (dir.path() / "cache").string());
  fs::create_directories(data());
  fs::create_directory_symlink(data(), dir.path() / "into-data");
  const std::vector<fs::path> own{data() / "Gravewind", dir.path() / "local/com.quillmor.launcher/Gravewind",
                                  dir.path() / "local/QUILLMOR/Logs/Gravewind", dir.path() / "into-data/Gravewind"};
  const auto cache = dir.path() / "cache/com.quillmor.launcher/Gravewind";
  const auto beside = dir.path() / "roaming/com.quillmor.launcher-games/Gravewind";
  std::string answers = "[";
  for (const auto& folder : own) answers += R"({"folder":")" + folder.string() + R"("},)";
  answer_prompts(answers + R"({"folder":")" + cache.string() + R"("},{"folder":")" + beside.string() + R"("}])");
  auto chosen = [&](const fs::path& folder) {
    auto [status, space] = call("game_install_choose_folder");
    EXPECT_EQ(status, 200) << space;
    EXPECT_EQ(space["gameDir"], folder.string());
  };
  for (const auto& folder : own) {
    chosen(folder);
    EXPECT_EQ(call("game_install_start").second, "CORE_GAME_INSTALL_NOT_WRITABLE") << folder;
    EXPECT_FALSE(fs::exists(folder)) << folder;
  }
  // With LOCALAPPDATA unset the cache folder is the XDG one.
  env.unset("LOCALAPPDATA");
  chosen(cache);
  EXPECT_EQ(call("game_install_start").second, "CORE_GAME_INSTALL_NOT_WRITABLE");
  // A folder beside them is not theirs.
  chosen(beside);
  EXPECT_EQ(call("game_install_start").first, 200);
  EXPECT_EQ(wait_idle()["state"], "done");
}

TEST_F(InstallCommands, APickedFolderBecomesTheServersGameFolder) {
  const auto game = test::install_test_build(dir.path() / "Elsewhere" / "GW");
  answer_prompts(R"([{"folder":")" + (game / "Morrow").string() + R"("},{"cancel":true},{"folder":")" +
                 dir.path().string() + R"("}])");
  auto [status, picked] = call("pick_install_path", R"({"serverId":null,"ownFolder":null})");
  ASSERT_EQ(status, 200) << picked;
  EXPECT_EQ(picked["located"], true);
  EXPECT_EQ(picked["exePath"], install::game_exe_in_root(game).string());
  EXPECT_EQ(install::read_install_config(data()), install::game_exe_in_root(game).string());
  // Cancelled: the unchanged status. A folder without the game: the folder check's code.
  EXPECT_EQ(call("pick_install_path", "{}").second["exePath"], install::game_exe_in_root(game).string());
  EXPECT_EQ(call("pick_install_path", "{}").second, R"(CORE_INSTALL_EXE_NOT_FOUND {"exe":"Gravewind-Win64-Shipping.exe"})");
  EXPECT_EQ(call("pick_install_path", R"({"serverId":"nope"})").second, "CORE_SERVERS_NOT_IN_LIST");
}

TEST_F(InstallCommands, TheFirstRunFlagIsReadNotCleared) {
  EXPECT_EQ(call("first_run_take"), std::make_pair(200, Json(nullptr)));
  first_run->request();
  EXPECT_EQ(call("first_run_take"), std::make_pair(200, Json("gravewind")));
  EXPECT_EQ(call("first_run_take"), std::make_pair(200, Json("gravewind")));
}

}  // namespace
}  // namespace qlm
