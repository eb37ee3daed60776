#pragma once
// The base install against the fake module host serving the tiny test build: a signed-in
// module session, the real file source, and a host that records what the job asks of it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fakes/module_service.hpp"
#include "files/download_fixture.hpp"
#include "game_modules/module_support.hpp"
#include "install/base/base_file_list.hpp"
#include "install/base/base_install_job.hpp"
#include "install/base/launcher_install_host.hpp"
#include "install/game_build.hpp"
#include "install/recording_host.hpp"
#include "install_config/install_config.hpp"
#include "support/eventually.hpp"
#include "support/build_path.hpp"

namespace qlm::test {

inline std::filesystem::path test_build_list() {
  return test::build_path(QLM_TEST_BUILD_FOLDER) / "files.json";
}

class BaseInstallFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    game_modules::testing::use_test_authority();
    ASSERT_EQ(module.serve_base_build(test_build_list(), test_build_files()), 6u);
    issuer->sign_in("acc-1");
    open_module_session();
    host->source = std::make_shared<install::BaseFileSource>(module.news_base(), module.social_base(),
                                                             session, test_http_client());
    std::filesystem::create_directories(data);
  }

  // The cases start from an open module session, as a signed-in launcher's runs do: on a loaded
  // machine (under Wine above all) the first exchange can pass its time limit, and a session
  // that failed one waits minutes before the next, so a new one asks again.
  void open_module_session() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    while (!session->obtain_module_credential(module.social_base(), "gravewind")) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "no module session could be opened";
      session = std::make_shared<game_modules::ModuleSession>(issuer);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  }
  std::shared_ptr<install::BaseInstallJob> make_job() {
    return std::make_shared<install::BaseInstallJob>(host, [this] { return clock.now(); });
  }
  // Runs the job to its end, its completion steps included (the run's last event comes after
  // them), and answers the last record.
  std::optional<install::BaseInstallProgress> finish(install::BaseInstallJob& job) {
    EXPECT_TRUE(eventually([&] {
      if (job.running()) return false;
      const auto events = host->recorded();
      if (events.empty() || !events.back()) return true;
      const auto state = events.back()->state;
      return state != install::InstallState::running && state != install::InstallState::pausing;
    }));
    return job.base_install_snapshot();
  }
  const install::RawFile& entry(std::string_view path) {
    for (const auto& e : install::base_manifest()->entries)
      if (e.path == path) return e;
    throw std::runtime_error("no entry");
  }

  fakes::ModuleServiceFake module;
  std::shared_ptr<game_modules::testing::ScriptedIssuer> issuer =
      std::make_shared<game_modules::testing::ScriptedIssuer>();
  std::shared_ptr<game_modules::ModuleSession> session =
      std::make_shared<game_modules::ModuleSession>(issuer);
  TempFolder dir;
  std::filesystem::path data = dir.path() / "data";
  std::filesystem::path game = dir.path() / "Games" / "Gravewind";
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>(data);
  game_modules::testing::TestClock clock;
};

}  // namespace qlm::test
