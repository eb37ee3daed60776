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
#include "game_modules/module_support.hpp"
#include "install/base/base_file_list.hpp"
#include "install/base/base_install_job.hpp"
#include "install/base/launcher_install_host.hpp"
#include "install/config/install_config.hpp"
#include "install/game_build.hpp"
#include "overlay/download_fixture.hpp"
#include "support/eventually.hpp"

namespace qlm::test {

inline std::filesystem::path test_build_list() { return std::filesystem::path(QLM_TEST_BUILD_FOLDER) / "files.json"; }

class RecordingHost final : public install::BaseInstallHost {
 public:
  class Guard final : public install::GateGuard {
   public:
    explicit Guard(std::atomic<bool>& taken) : taken_(taken) {}
    ~Guard() override { taken_ = false; }

   private:
    std::atomic<bool>& taken_;
  };

  explicit RecordingHost(std::filesystem::path data) : data_(std::move(data)) {}

  std::expected<install::FileSourceGrant, std::string> file_source() override {
    std::lock_guard lock(mutex_);
    if (source_error) return std::unexpected(*source_error);
    return install::FileSourceGrant{source, "127.0.0.1"};
  }
  std::optional<std::uint64_t> free_space(const std::filesystem::path&) override {
    ++free_space_queries;
    std::lock_guard lock(mutex_);
    return free;
  }
  std::optional<std::string> ensure_folder_trust(const std::filesystem::path& folder, bool fresh) override {
    return install::ensure_install_folder_trust(folder, fresh);
  }
  std::unique_ptr<install::GateGuard> take_change_gate() override {
    if (gate_taken.exchange(true)) return nullptr;
    return std::make_unique<Guard>(gate_taken);
  }
  bool game_busy() override { return busy; }
  std::uint64_t speed_limit() override { return 0; }
  bool queue_turn() override { return turn; }
  void emit_progress(const std::optional<install::BaseInstallProgress>& progress) override {
    std::lock_guard lock(mutex_);
    events.push_back(progress);
  }
  std::optional<std::string> on_done(install::InstallMode mode, const std::filesystem::path& folder, std::uint64_t files,
                                     std::uint64_t bytes) override {
    std::lock_guard lock(mutex_);
    done_calls.push_back({mode, folder, files, bytes});
    auto written = install::write_install_config_in(data_, install::game_exe_in_root(folder));
    if (!written) return written.error().text;
    return std::nullopt;
  }
  void save_state(const std::optional<install::PendingInstall>& pending) override {
    install::write_pending_install(data_, pending);
  }
  std::optional<install::PendingInstall> load_state() override { return install::read_pending_install(data_); }

  struct Done {
    install::InstallMode mode;
    std::filesystem::path folder;
    std::uint64_t files, bytes;
  };
  std::vector<std::optional<install::BaseInstallProgress>> recorded() {
    std::lock_guard lock(mutex_);
    return events;
  }

  std::mutex mutex_;
  std::shared_ptr<overlay::FileSource> source;
  std::optional<std::string> source_error;
  std::optional<std::uint64_t> free;
  std::atomic<int> free_space_queries{0};
  std::atomic<bool> busy{false}, turn{true}, gate_taken{false};
  std::vector<std::optional<install::BaseInstallProgress>> events;
  std::vector<Done> done_calls;

 private:
  std::filesystem::path data_;
};

class BaseInstallFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    game_modules::testing::use_test_authority();
    ASSERT_EQ(module.serve_base_build(test_build_list(), test_build_files()), 6u);
    issuer->sign_in("acc-1");
    host->source = std::make_shared<install::BaseFileSource>(module.news_base(), module.social_base(), session,
                                                             test_http_client());
    std::filesystem::create_directories(data);
  }

  std::shared_ptr<install::BaseInstallJob> make_job() {
    return std::make_shared<install::BaseInstallJob>(host, [this] { return clock.now(); });
  }
  // Runs the job to its end and answers the last record.
  std::optional<install::BaseInstallProgress> finish(install::BaseInstallJob& job) {
    EXPECT_TRUE(eventually([&] { return !job.running(); }));
    return job.base_install_snapshot();
  }
  const install::RawFile& entry(std::string_view path) {
    for (const auto& e : install::base_manifest()->entries)
      if (e.path == path) return e;
    throw std::runtime_error("no entry");
  }

  fakes::ModuleServiceFake module;
  std::shared_ptr<game_modules::testing::ScriptedIssuer> issuer = std::make_shared<game_modules::testing::ScriptedIssuer>();
  std::shared_ptr<game_modules::ModuleSession> session = std::make_shared<game_modules::ModuleSession>(issuer);
  TempFolder dir;
  std::filesystem::path data = dir.path() / "data";
  std::filesystem::path game = dir.path() / "Games" / "Gravewind";
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>(data);
  game_modules::testing::TestClock clock;
};

}  // namespace qlm::test
