// The launcher's own update end to end: the check, the verified package, the installer started.
// On Windows the package is the installer (here the stand-in program, which records how it was
// started) and the launcher ends for it; elsewhere a named stand-in installer runs on it.
// Under Wine, which runs every program elevated, each case runs in a child with the limited
// token, as a player's launcher runs (an elevated one keeps no update record).
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/launch_flags.hpp"
#include "commands/launcher_update_commands.hpp"
#include "fakes/test_certificates.hpp"
#include "fakes/update_host.hpp"
#include "framework/hosted_app.hpp"
#include "framework/plugins/updater.hpp"
#include "app/launcher_processes.hpp"
#include "launch/stand_in.hpp"
#include "platform/credentials/credential_store.hpp"
#include "platform/minisign.hpp"
#include "platform/process_facts.hpp"
#include "support/limited_run.hpp"
#include "support/temp_folder.hpp"
#include "support/build_path.hpp"
#include "updates/launcher_install.hpp"
#include "updates/launcher_update_record.hpp"
#include "updates/minisign_signer.hpp"

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;
using test::MinisignSigner;
using test::read_file;
using test::write_file;

constexpr const char* kRunning = "0.0.68";  // the test context's package version
// The update endpoint is asked for the package of the system the launcher runs on.
#ifdef _WIN32
constexpr const char* kLauncherFile = "quillmor-update-test.exe";
constexpr const char* kInstallerFile = "installer.exe";
const std::string kTarget = "windows";
#else
constexpr const char* kLauncherFile = "quillmor-update-test";
constexpr const char* kInstallerFile = "installer";
const std::string kTarget = "linux";
#endif

// An update host, a launcher "installed" in a temp folder (uninstall.exe beside it), the stand-in
// installer, and an application whose updater points at the host with the signer's key.
class LauncherUpdateTest : public ::testing::Test {
 protected:
  LauncherUpdateTest() {
    env.set("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string());
    env.set("APPDATA", (temp.path() / "roaming").string());
    env.set("LOCALAPPDATA", (temp.path() / "local").string());
    fs::create_directories(temp.path() / "roaming");
    fs::create_directories(install_dir);
    write_file(install_dir / kLauncherFile, "launcher");
    write_file(install_dir / "uninstall.exe", "uninstaller");
    installer.script({}, false);
#ifdef _WIN32
    // The started package has no script beside it: it reads the installer's.
    env.set("STAND_IN_SCRIPT", installer.exe().string() + ".script");
#endif
    reset_last_update_failure();
  }

  ui::ContextSettings settings() {
    auto s = test::test_context_settings();
    s.update_host = host.base_url().substr(std::string("https://").size());
    s.updater_pubkey = signer.public_key_setting();
    s.update_installer = installer.exe().string();
    return s;
  }

  LauncherUpdateParts parts() {
    LauncherUpdateParts p;
    p.own_executable = [this]() -> std::expected<fs::path, std::string> {
      return install_dir / kLauncherFile;
    };
    p.close_other_launchers = [this] {
      return app::close_other_instances(install_dir / kLauncherFile,
                                        static_cast<pid_t>(platform::current_process_id()),
                                        std::chrono::seconds(10));
    };
    p.probes.game_running = [this] { return game_running.load(); };
    p.probes.game_process_running = []() -> std::expected<bool, app::CodedError> { return false; };
    p.probes.base_install_running = [] { return false; };
    return p;
  }

  // Offers version 0.1.0 with a package signed by `by`.
  void offer(const MinisignSigner& by, const std::string& notes = "Fixes.\nMore") {
    const std::string url = host.publish_package("launcher-0.1.0.pkg", package);
    host.offer_launcher_update(kTarget, "x86_64", kRunning,
                               nlohmann::json{{"version", "0.1.0"},
                                              {"url", url},
                                              {"signature", by.sign(package)},
                                              {"notes", notes},
                                              {"pub_date", "2026-12-01T00:00:00Z"}}
                                   .dump());
  }

  // The next download of the package answers after `delay`.
  void delay_package(std::chrono::milliseconds delay) {
    fakes::FakeReply r;
    r.body = package;
    r.content_type = "application/octet-stream";
    r.delay = delay;
    host.script("GET", "/packages/launcher-0.1.0.pkg", std::move(r));
  }

  std::expected<void, app::CodedError> install() {
    return launcher_install_update(hosted.app(), *account, parts());
  }

  fs::path record_file() const {
    return temp.path() / "roaming" / "com.quillmor.launcher" / "launcher-update.json";
  }

  // The private package folders of this process left in the temp folder.
  static std::size_t package_folders_left() {
    const std::string prefix = "qlm-update-" + std::to_string(platform::current_process_id()) + "-";
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec))
      if (e.path().filename().string().starts_with(prefix)) ++n;
    return n;
  }

  test::TempFolder temp;
  test::EnvGuard env;
  fs::path install_dir = temp.path() / "QUILLMOR";
  fakes::UpdateHost host;
  MinisignSigner signer{0x91};
  test::StandIn installer{kInstallerFile, "bin"};
#ifdef _WIN32
  // The package is the Windows installer itself: a real program.
  std::string package = read_file(test::build_path(QLM_STAND_IN_GAME));
#else
  std::string package = std::string(4096, 'p') + "package";
#endif
  std::atomic<bool> game_running{false};
  std::shared_ptr<qlmid::AccountClient> account =
      qlmid::new_account_client("https://127.0.0.1:9", platform::make_memory_store());
  test::HostedApp hosted{commands::launcher_update_commands(parts()),
                         {},
                         nullptr,
                         [](fw::Builder& b) { b.plugin(std::make_unique<fw::UpdaterPlugin>()); },
                         settings()};
};

TEST_F(LauncherUpdateTest, TheCheckAnswersANewerVersionOnlyAndThePluginServesIt) {
  if (test::rerun_limited_if_elevated()) return;
  auto updater = fw::Updater::build(hosted.app().context());
  ASSERT_TRUE(updater) << updater.error();
  auto none = updater->check();
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(*none) << "204 until an update is offered";
  offer(signer);
  auto found = updater->check();
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->version, "0.1.0");
  EXPECT_EQ(
      fw::available_update_json(**found).dump(),
      R"({"version":"0.1.0","currentVersion":"0.0.68","date":"2026-12-01T00:00:00Z","body":"Fixes.\nMore"})");
  EXPECT_EQ(hosted.call("plugin:updater|check", R"({"timeout":15000})"),
            std::pair(200, fw::available_update_json(**found)));
  EXPECT_EQ(host.requests().front().path, "/launcher/v1/updates/" + kTarget + "/x86_64/0.0.68");
  // A version that is not newer counts as none.
  host.offer_launcher_update(kTarget, "x86_64", kRunning,
                             R"({"version":"0.0.68","url":"https://127.0.0.1:9/p","signature":"s"})");
  auto same = updater->check();
  ASSERT_TRUE(same);
  EXPECT_FALSE(*same);
}

TEST_F(LauncherUpdateTest, AVerifiedPackageGoesToTheInstallerWithTheLaunchersFolder) {
  if (test::rerun_limited_if_elevated()) return;
  offer(signer);
  ASSERT_TRUE(install()) << "installed";
  auto record = installer.wait_record();
  ASSERT_TRUE(record);
  const auto argv = (*record)["argv"];
#ifdef _WIN32
  // The package itself runs, quietly, with the folder unquoted and last; the launcher ends for
  // it, and the record and the restarting mark stay for the next start.
  ASSERT_EQ(argv.size(), 3u) << argv.dump();
  const std::string started = argv[0];
  EXPECT_EQ(fs::path(started).filename().string(), "quillmor-launcher-0.1.0.exe");
  EXPECT_EQ((*record)["command_line"], "\"" + started + "\" /S /D=" + install_dir.string());
  EXPECT_TRUE(hosted.ended_within(std::chrono::seconds(10))) << "the launcher ends for the installer";
  EXPECT_EQ(read_file(record_file()), R"({"from":"0.0.68","to":"0.1.0"})");
  EXPECT_TRUE(account->restarting());
  // The installer's own folder is left to it; the test removes it once the program has ended.
  for (int i = 0; i < 200 && fs::exists(started); ++i) {
    std::error_code ec;
    fs::remove_all(fs::path(started).parent_path(), ec);
    if (fs::exists(started)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
#else
  ASSERT_EQ(argv.size(), 3u) << argv.dump();
  EXPECT_EQ(fs::path(argv[1].get<std::string>()).filename().string(), "quillmor-launcher-0.1.0.pkg");
  EXPECT_EQ(argv[2], "/D=" + install_dir.string());
  EXPECT_FALSE(fs::exists(argv[1].get<std::string>())) << "the package folder is removed afterwards";
  EXPECT_FALSE(fs::exists(record_file())) << "the record goes once the install step returned";
  EXPECT_FALSE(account->restarting());
  EXPECT_FALSE(hosted.ended_within(std::chrono::milliseconds(0)));
#endif
  EXPECT_FALSE(app::launcher_update_installing().load());
  const std::string log = read_file(temp.path() / "local" / "QUILLMOR" / "Logs" / "launcher.log");
  EXPECT_NE(log.find("launcher update 0.0.68 -> 0.1.0: starting the installer"), std::string::npos) << log;
}

TEST_F(LauncherUpdateTest, RefusalsRunNothingAndLeaveNothing) {
  if (test::rerun_limited_if_elevated()) return;
  // Not installed: no network access at all.
  fs::remove(install_dir / "uninstall.exe");
  EXPECT_EQ(install().error().text(), "CORE_APP_UPDATE_NOT_INSTALLED");
  EXPECT_TRUE(host.requests().empty());
  write_file(install_dir / "uninstall.exe", "uninstaller");

  EXPECT_EQ(install().error().text(), "CORE_APP_UPDATE_NONE");

  // A package whose signature does not verify never reaches the installer.
  offer(MinisignSigner(0x92));
  EXPECT_EQ(install().error().text(), "CORE_APP_UPDATE_FAILED");
  EXPECT_FALSE(installer.wait_record(std::chrono::seconds(2)));
  EXPECT_FALSE(fs::exists(record_file()));

  // A game started while the package downloads holds the update.
  offer(signer);
  delay_package(std::chrono::milliseconds(300));
  std::thread start_game([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    game_running = true;
  });
  EXPECT_EQ(install().error().text(), "CORE_UPDATES_HOLD_GAME");
  start_game.join();
  EXPECT_FALSE(installer.wait_record(std::chrono::milliseconds(100)));
  EXPECT_EQ(install().error().text(), "CORE_UPDATES_HOLD_GAME") << "and before any download while it runs";

  game_running = false;
#ifdef _WIN32
  // A verified package that cannot be started is reported, the launcher stays, and everything
  // is lowered again, its folder included.
  package = std::string(4096, 'p') + "not a program";
  offer(signer);
  EXPECT_EQ(install().error().text(), "CORE_APP_UPDATE_FAILED");
  EXPECT_FALSE(installer.wait_record(std::chrono::milliseconds(300)));
  EXPECT_FALSE(hosted.ended_within(std::chrono::milliseconds(300))) << "the launcher stays";
  EXPECT_EQ(hosted.call("launcher_update_hold_reason", "{}"), std::pair(200, fw::Json(nullptr)));
  EXPECT_EQ(package_folders_left(), 0u);
#else
  // An installer that fails is reported, and everything is lowered again.
  installer.script({"exit_code=3"}, false);
  EXPECT_EQ(install().error().text(), "CORE_APP_UPDATE_FAILED");
  EXPECT_TRUE(installer.wait_record());
#endif
  EXPECT_FALSE(account->restarting());
  EXPECT_FALSE(app::launcher_update_installing().load());
  EXPECT_FALSE(fs::exists(record_file()));
}

TEST_F(LauncherUpdateTest, ASecondCallWhileOneRunsAnswersInProgress) {
  if (test::rerun_limited_if_elevated()) return;
  offer(signer);
#ifdef _WIN32
  // The installer is not waited for here: the first call is held in its download instead.
  delay_package(std::chrono::milliseconds(500));
  auto first = std::async(std::launch::async, [&] { return install(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(install().error().text(), "CORE_APP_UPDATE_IN_PROGRESS");
  const auto went_on = first.get();
  EXPECT_TRUE(went_on) << "the first goes on: " << (went_on ? "" : went_on.error().text());
  EXPECT_TRUE(installer.wait_record());
  EXPECT_TRUE(hosted.ended_within(std::chrono::seconds(10)));
#else
  installer.script({});  // waits until released
  auto first = std::async(std::launch::async, [&] { return install(); });
  ASSERT_TRUE(installer.wait_record()) << "the first call reached the installer";
  EXPECT_TRUE(app::launcher_update_installing().load()) << "the play flow refuses meanwhile";
  EXPECT_TRUE(account->restarting());
  EXPECT_EQ(install().error().text(), "CORE_APP_UPDATE_IN_PROGRESS");
  EXPECT_TRUE(fs::exists(record_file())) << "the record is written before the installer starts";
  EXPECT_EQ(read_file(record_file()), R"({"from":"0.0.68","to":"0.1.0"})");
  installer.release();
  EXPECT_TRUE(first.get());
#endif
}

TEST_F(LauncherUpdateTest, TheCommandsAnswerThroughTheDispatcher) {
  if (test::rerun_limited_if_elevated()) return;
  EXPECT_EQ(hosted.call("launcher_update_hold_reason", "{}"), std::pair(200, fw::Json(nullptr)));
  game_running = true;
  EXPECT_EQ(hosted.call("launcher_update_hold_reason", "{}"),
            std::pair(200, fw::Json("CORE_UPDATES_HOLD_GAME")));
  EXPECT_EQ(hosted.call("launcher_update_last_failure", "{}"), std::pair(200, fw::Json(nullptr)));
}

}  // namespace
}  // namespace qlm::updates
