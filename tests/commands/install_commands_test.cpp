// The install commands through the headless host against the fake module host serving the tiny
// test build: the overview and the folder choice, an install from start to done, pause, a
// restart of the launcher and resume, repair, the picked game folder of a server and the
// install status, and the pending first run.
#include <gtest/gtest.h>

#include <thread>

#include "commands/install_commands_app.hpp"
#include "downloads/download_history.hpp"
#include "platform/utf8_path.hpp"
#include "support/wine.hpp"

namespace qlm {
namespace {

namespace fs = std::filesystem;
using fw::Json;
using testing::InstallCommands;

TEST_F(InstallCommands, TheOverviewAndTheFolderChoice) {
  auto [status, overview] = call("game_install_overview");
  ASSERT_EQ(status, 200) << overview;
  EXPECT_EQ(overview["defaultFolder"]["gameDir"], default_game_dir());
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
  answer_prompts("[" + folder_answer(dir.path() / "Games") + R"(,{"cancel":true}])");
  auto [chose, space] = call("game_install_choose_folder");
  ASSERT_EQ(chose, 200) << space;
  EXPECT_EQ(space["gameDir"], (dir.path() / "Games" / "Gravewind").string());
  EXPECT_EQ(call("game_install_overview").second["defaultFolder"]["gameDir"],
            (dir.path() / "Games" / "Gravewind").string());
  EXPECT_EQ(call("game_install_choose_folder"), std::make_pair(200, Json(nullptr)));
  // A second dialog within a second of the last one closing is refused.
  auto [busy_status, busy] = host_->call("game_install_choose_folder");
  EXPECT_EQ(busy_status, 400);
  EXPECT_EQ(busy, "CORE_REALM_PROMPT_BUSY");
}

// The pick belongs to its launcher: it is what that launcher's start installs into, a start that
// began forgets it, and a new launcher in the same process (a restart) starts without it.
TEST_F(InstallCommands, ThePickedFolderReachesTheInstallAndStaysWithItsLauncher) {
  const fs::path picked = dir.path() / "Picked";
  const std::string target = (picked / "Gravewind").string();
  ASSERT_NO_FATAL_FAILURE(choose_folder_in(picked));
  EXPECT_EQ(call("game_install_overview").second["defaultFolder"]["gameDir"], target);

  host_.reset();
  start_launcher();
  EXPECT_EQ(call("game_install_overview").second["defaultFolder"]["gameDir"], default_game_dir());

  ASSERT_NO_FATAL_FAILURE(choose_folder_in(picked));
  auto [status, started] = call("game_install_start");
  ASSERT_EQ(status, 200) << started;
  EXPECT_EQ(started["gameDir"], target);
  EXPECT_EQ(wait_idle()["state"], "done");
  for (const auto& e : install::base_manifest()->entries)
    EXPECT_TRUE(fs::is_regular_file(picked / "Gravewind" / platform::utf8_path(e.path))) << e.path;
  EXPECT_FALSE(fs::exists(default_game_dir()));
  EXPECT_EQ(call("game_install_overview").second["defaultFolder"]["gameDir"], default_game_dir());
}

TEST_F(InstallCommands, InstallRepairAndTheInstallStatus) {
  ASSERT_NO_FATAL_FAILURE(choose_folder_in(dir.path() / "Games"));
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
            std::string::npos)
      << events.substr(0, 400);
  EXPECT_NE(events.find(R"("state":"done")"), std::string::npos);
  const fs::path game = dir.path() / "Games" / "Gravewind";
  EXPECT_EQ(install_config::read_install_config(data()), install_config::game_exe_in_root(game).string());
  // The remembered choice is gone after the start.
  EXPECT_EQ(call("game_install_overview").second["defaultFolder"]["gameDir"], default_game_dir());

  // The test build carries no runtime files: the status says a repair of them is needed.
  auto [got, install_status] = call("get_install_status", R"({"serverId":null})");
  ASSERT_EQ(got, 200) << install_status;
  EXPECT_EQ(install_status["located"], true);
  EXPECT_EQ(install_status["exePath"], install_config::game_exe_in_root(game).string());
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
  ASSERT_NO_FATAL_FAILURE(choose_folder_in(dir.path() / "Games"));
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
  EXPECT_EQ(overview["pending"]["gameDir"], (dir.path() / "Games" / "Gravewind").string());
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
  ASSERT_NO_FATAL_FAILURE(choose_folder_in(dir.path() / "Games"));
  ASSERT_EQ(call("game_install_start").first, 200);
  auto job = install::base_install_job();
  host_.reset();
  ASSERT_TRUE(job->running()) << "the run ended before the launcher went";
  EXPECT_EQ(wait_idle()["state"], "done");
  EXPECT_EQ(install_config::read_install_config(data()),
            install_config::game_exe_in_root(dir.path() / "Games" / "Gravewind").string());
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
  answer_prompts("[" + folder_answer(documents) + "]");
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
  QLM_PLANT_LINK(target, link, true);
  const std::string not_writable = "CORE_GAME_INSTALL_NOT_WRITABLE";
  const std::vector<std::string> spellings{"/", "//", "/."};
  std::string answers = "[";
  for (const auto& spelling : spellings)
    answers += std::string(answers.size() > 1 ? "," : "") + folder_answer(link.string() + spelling);
  answer_prompts(answers + "]");  // the host reads its answers once, at its first prompt
  for (const auto& spelling : spellings) {
    SCOPED_TRACE(spelling);
    auto [chose, space] = call("game_install_choose_folder");
    ASSERT_EQ(chose, 200) << space;
    EXPECT_EQ(space["gameDir"], link.string());
    EXPECT_EQ(call("game_install_start").second, not_writable);

    test::write_file(
        data() / "base-install.json",
        R"({"version":1,"gameDir":)" + test::json_quoted(link.string() + spelling) + R"(,"mode":"install"})");
    EXPECT_EQ(call("game_install_overview").second["pending"]["gameDir"], link.string());
    EXPECT_EQ(call("game_install_resume").second, not_writable);
    fs::remove(data() / "base-install.json");

    ASSERT_TRUE(install_config::write_install_config_in(
        data(),
        link.string() + spelling + "/Morrow/Binaries/Win64/" + std::string(install_config::kGameExeName)));
    EXPECT_EQ(call("game_install_repair").second, not_writable);
  }
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_FALSE(fs::exists(data() / "base-install.json"));
}

// A kill between the install's end and its history entry: the next start adds the staged entry
// once when the run ended (base-install.json gone, install.json naming its folder), and drops it
// otherwise: a kill between those two records leaves a game nobody locates, which the panel
// installs again and records then.
TEST_F(InstallCommands, AnInstallKilledBeforeItsHistoryEntryIsRecordedOnce) {
  const auto history_folder = data() / "downloads";
  const auto staged_entries = [&] {
    return downloads::DownloadHistory::load(history_folder).staged("base-install").has_value();
  };
  const auto entries = [&] { return downloads::DownloadHistory::load(history_folder).entries(); };
  const fs::path game = dir.path() / "Games" / "Gravewind";
  const fs::path other = dir.path() / "Elsewhere" / "Gravewind";
  struct Case {
    const char* name;
    std::optional<fs::path> staged_folder;  // none: staged by a launcher that kept no folder
    std::optional<fs::path> config_folder;  // the folder install.json names
    bool pending;                           // base-install.json still there
    std::size_t added;
  };
  const std::vector<Case> cases{
      {"install.json names the run's folder", game, game, false, 1},
      {"killed before install.json was written", game, std::nullopt, false, 0},
      {"install.json names another folder", game, other, false, 0},
      {"still pending: its resume records it", game, game, true, 0},
      {"an older launcher's entry, install.json there", std::nullopt, game, false, 1},
      {"an older launcher's entry, no install.json", std::nullopt, std::nullopt, false, 0},
  };
  host_.reset();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    downloads::DownloadHistory::load(history_folder).clear();
    fs::remove(data() / "install.json");
    fs::remove(data() / "base-install.json");
    if (c.config_folder) {
      ASSERT_TRUE(install_config::write_install_config_in(
          data(), install_config::game_exe_in_root(*c.config_folder)));
    }
    if (c.pending)
      test::write_file(data() / "base-install.json",
                       R"({"version":1,"gameDir":)" + test::json_quoted(game) + R"(,"mode":"install"})");
    downloads::DownloadHistory::load(history_folder)
        .stage("base-install", "gravewind", downloads::OperationKind::install, 1234, 77, "1.14.7", {},
               c.staged_folder ? std::optional(platform::path_utf8(*c.staged_folder)) : std::nullopt);
    start_launcher();
    host_.reset();
    ASSERT_EQ(entries().size(), c.added);
    if (c.added) {
      EXPECT_EQ(entries()[0].kind.value, downloads::OperationKind::install);
      EXPECT_EQ(entries()[0].bytes, 1234u);
    }
    EXPECT_FALSE(staged_entries());
    // Settled once: a second start adds nothing.
    start_launcher();
    host_.reset();
    EXPECT_EQ(entries().size(), c.added);
  }

  // Killed between the two records: the panel's install then is the one entry of the run.
  downloads::DownloadHistory::load(history_folder).clear();
  fs::remove(data() / "install.json");
  fs::remove(data() / "base-install.json");
  downloads::DownloadHistory::load(history_folder)
      .stage("base-install", "gravewind", downloads::OperationKind::install, 1234, 77, "1.14.7", {},
             platform::path_utf8(game));
  start_launcher();
  ASSERT_NO_FATAL_FAILURE(choose_folder_in(dir.path() / "Games"));
  ASSERT_EQ(call("game_install_start").first, 200);
  EXPECT_EQ(wait_idle()["state"], "done");
  host_.reset();
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0].kind.value, downloads::OperationKind::install);
  EXPECT_NE(entries()[0].completed_at, 77);
  start_launcher();
}

// The launcher's own folders never take the game; a folder beside them is not theirs.
TEST_F(InstallCommands, AFolderInsideTheLaunchersOwnFoldersIsRefused) {
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  const std::vector<fs::path> own{data() / "Gravewind",
                                  dir.path() / "local" / "com.quillmor.launcher" / "Gravewind",
                                  dir.path() / "local" / "QUILLMOR" / "Logs" / "Gravewind",
                                  // Beside the logs: the content-pak record's folder.
                                  dir.path() / "local" / "QUILLMOR" / "Gravewind"};
  const auto beside = dir.path() / "roaming" / "com.quillmor.launcher-games" / "Gravewind";
  expect_refused_then_beside(own, beside);
}

// Also when a link leads into them.
TEST_F(InstallCommands, ALinkIntoTheLaunchersOwnFoldersIsRefused) {
  fs::create_directories(data());
  QLM_PLANT_LINK(data(), dir.path() / "into-data", true);
  expect_refused_then_beside({dir.path() / "into-data" / "Gravewind"},
                             dir.path() / "roaming" / "com.quillmor.launcher-games" / "Gravewind");
}

TEST_F(InstallCommands, APickedFolderBecomesTheServersGameFolder) {
  const auto game = test::install_test_build(dir.path() / "Elsewhere" / "GW");
  answer_prompts("[" + folder_answer(game / "Morrow") + R"(,{"cancel":true},)" + folder_answer(dir.path()) +
                 "]");
  auto [status, picked] = call("pick_install_path", R"({"serverId":null,"ownFolder":null})");
  ASSERT_EQ(status, 200) << picked;
  EXPECT_EQ(picked["located"], true);
  EXPECT_EQ(picked["exePath"], install_config::game_exe_in_root(game).string());
  EXPECT_EQ(install_config::read_install_config(data()), install_config::game_exe_in_root(game).string());
  // Cancelled: the unchanged status. A folder without the game: the folder check's code.
  EXPECT_EQ(call("pick_install_path", "{}").second["exePath"],
            install_config::game_exe_in_root(game).string());
  EXPECT_EQ(call("pick_install_path", "{}").second,
            R"(CORE_INSTALL_EXE_NOT_FOUND {"exe":"Gravewind-Win64-Shipping.exe"})");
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
