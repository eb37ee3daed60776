#pragma once
// The install commands' test launcher: the headless host with the install commands, against the
// fake module host serving the tiny test build, over the files of a temporary folder.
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
#include "support/portable_paths.hpp"
#include "support/temp_folder.hpp"
#include "support/build_path.hpp"

namespace qlm::testing {

namespace fs = std::filesystem;
using fw::Json;

class InstallCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    game_modules::testing::use_test_authority();
    module.serve_base_build(test::build_path(QLM_TEST_BUILD_FOLDER) / "files.json", test::test_build_files());
    issuer->sign_in("acc-1");
    env.set("APPDATA", (dir.path() / "roaming").string());
    env.set("HOME", (dir.path() / "home").string());
    fs::create_directories(dir.path() / "home");
    test::write_file(prompts, "[]");
    app::native_prompt_slot().reset_for_tests();
#ifdef _WIN32
    default_was_there_ = fs::exists(install::default_install_folder());
#endif
    start_launcher();
  }
  void TearDown() override {
    if (auto job = install::base_install_job()) wait_idle();
    host_.reset();
    install::reset_base_install_job_for_tests();
#ifdef _WIN32
    // Every install here goes to a chosen folder of the test's own: one that reached the default
    // folder on a real drive (where other programs' folder scans would find it) fails the case.
    const auto fallback = install::default_install_folder();
    if (!default_was_there_ && fs::exists(fallback)) {
      ADD_FAILURE() << "an install reached the default folder " << fallback.path().string()
                    << ", outside the test's folders";
      std::error_code ec;
      fs::remove_all(fallback, ec);
    }
#endif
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
  // A folder dialog's answer as the host reads it.
  static std::string folder_answer(const fs::path& folder) {
    return R"({"folder":)" + test::json_quoted(folder) + "}";
  }
  // Chooses `parent`'s game folder for the next install, as the player's folder dialog does.
  void choose_folder_in(const fs::path& parent) {
    fs::create_directories(parent);
    answer_prompts("[" + folder_answer(parent) + "]");
    ASSERT_EQ(call("game_install_choose_folder").first, 200);
  }
  // The job's record once its run and completion steps have ended (the snapshot command is no
  // page's).
  Json wait_idle() {
    auto job = install::base_install_job();
    EXPECT_TRUE(test::eventually([&] { return job->settled(); }));
    const auto last = job->base_install_snapshot();
    return last ? Json(*app::to_json_value(*last)) : Json(nullptr);
  }
  fs::path data() const { return dir.path() / "roaming" / "com.quillmor.launcher"; }

  // Where the launcher offers to install when nothing is chosen: the test's home folder's Games
  // folder on Linux; on Windows a fixed drive's, which no test fills.
  std::string default_game_dir() const {
#ifdef _WIN32
    return install::default_install_folder().path().string();
#else
    return (dir.path() / "home" / "Games" / "Gravewind").string();
#endif
  }
  // Each of `own` is chosen and its install refused, leaving it absent; then `beside` installs.
  void expect_refused_then_beside(const std::vector<fs::path>& own, const fs::path& beside) {
    std::string answers = "[";
    for (const auto& folder : own) answers += folder_answer(folder) + ",";
    answer_prompts(answers + folder_answer(beside) + "]");
    for (const auto& folder : own) {
      expect_chosen(folder);
      EXPECT_EQ(call("game_install_start").second, "CORE_GAME_INSTALL_NOT_WRITABLE") << folder;
      EXPECT_FALSE(fs::exists(folder)) << folder;
    }
    expect_chosen(beside);
    EXPECT_EQ(call("game_install_start").first, 200);
    EXPECT_EQ(wait_idle()["state"], "done");
  }
  void expect_chosen(const fs::path& folder) {
    auto [status, space] = call("game_install_choose_folder");
    EXPECT_EQ(status, 200) << space;
    EXPECT_EQ(space["gameDir"], folder.string());
  }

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
  std::shared_ptr<game_modules::testing::ScriptedIssuer> issuer =
      std::make_shared<game_modules::testing::ScriptedIssuer>();
  std::shared_ptr<game_modules::ModuleSession> session =
      std::make_shared<game_modules::ModuleSession>(issuer);
  std::shared_ptr<app::FirstRunState> first_run = std::make_shared<app::FirstRunState>(false);
  std::unique_ptr<test::HostedApp> host_;
#ifdef _WIN32
  bool default_was_there_ = false;
#endif
};

}  // namespace qlm::testing
