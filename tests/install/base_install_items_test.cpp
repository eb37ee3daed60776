// The base install's two queue items over one job: what each shows while the job runs, after a
// failure, after a restart and for damaged pending records, and how resume, pause and cancel
// reach the job.
#include "install/base/base_install_items.hpp"

#include <gtest/gtest.h>

#include "install/install_fixture.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;
using downloads::DownloadState;

class BaseInstallItems : public test::BaseInstallFixture {
 protected:
  void SetUp() override {
    BaseInstallFixture::SetUp();
    job = make_job();
    install_item = BaseInstallItem(job, false);
    repair_item = BaseInstallItem(job, true);
  }
  std::uint64_t list_total() {
    std::uint64_t t = 0;
    for (const auto& e : base_manifest()->entries) t += e.size;
    return t;
  }
  std::shared_ptr<BaseInstallJob> job;
  BaseInstallItem install_item{{}, false};
  BaseInstallItem repair_item{{}, true};
};

TEST_F(BaseInstallItems, PendingRecordsAndTheirDamage) {
  EXPECT_EQ(install_item.snapshot(), std::nullopt);
  EXPECT_EQ(install_item.item_info().kind, downloads::OperationKind::install);
  EXPECT_EQ(repair_item.item_info().kind, downloads::OperationKind::repair);
  EXPECT_EQ(install_item.resume().error().code(), "CORE_GAME_INSTALL_NOTHING_TO_RESUME");

  // A pending install from an earlier run: paused, with the bytes already present.
  test::install_test_build(game);
  fs::remove(game / "Morrow/Content/Paks/Morrow_0-WindowsClient.pak");
  write_pending_install(data, PendingInstall{1, game.string(), InstallMode::install});
  auto s = install_item.snapshot();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->state, DownloadState::paused);
  EXPECT_EQ(s->reason, std::nullopt);
  EXPECT_EQ(s->total_bytes, list_total());
  EXPECT_EQ(s->done_bytes, list_total() - 70'200);
  EXPECT_EQ(s->version, "1.14.7");
  EXPECT_TRUE(s->mandatory);
  EXPECT_FALSE(s->pausable);
  EXPECT_EQ(s->install_percent, static_cast<std::uint8_t>((list_total() - 70'200) * 100 / list_total()));
  EXPECT_EQ(repair_item.snapshot(), std::nullopt);
  EXPECT_EQ(repair_item.resume().error().code(), "CORE_GAME_INSTALL_NOTHING_TO_RESUME");

  for (const std::string& bad :
       {R"({"version":2,"gameDir":")" + game.string() + R"(","mode":"install"})",
        R"({"version":1,"gameDir":")" + game.string() + R"(","mode":"install","x":1})",
        std::string(R"({"version":1,"gameDir":"relative/folder","mode":"install"})"),
        std::string(R"({"version":1,"gameDir":"/g","mode":"update"})"), std::string("{")}) {
    test::write_file(data / "base-install.json", bad);
    EXPECT_EQ(install_item.snapshot(), std::nullopt) << bad;
  }
}

TEST_F(BaseInstallItems, AFailureWaitsWithItsReasonUntilARestart) {
  host->free = 1'000;
  ASSERT_TRUE(job->start_base_install(false, game, false));
  finish(*job);
  auto s = install_item.snapshot();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->state, DownloadState::waiting);
  EXPECT_EQ(s->reason, "CORE_GAME_INSTALL_NO_SPACE");
  EXPECT_GT(s->total_bytes, 0u);

  // A new process knows only base-install.json: paused, no reason.
  auto after_restart = make_job();
  BaseInstallItem item(after_restart, false);
  s = item.snapshot();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->state, DownloadState::paused);
  EXPECT_EQ(s->reason, std::nullopt);

  // Resuming while the game runs fails with the task code; with it closed the install goes on.
  host->busy = true;
  EXPECT_EQ(item.resume().error().code(), "CORE_GAME_INSTALL_TASK_FAILED");
  host->busy = false;
  host->free.reset();
  ASSERT_TRUE(item.resume());
  EXPECT_TRUE(item.is_running());
  EXPECT_EQ(finish(*after_restart)->state, InstallState::done);
  EXPECT_EQ(item.snapshot(), std::nullopt);
}

TEST_F(BaseInstallItems, WhileTheJobRuns) {
  module.base_shelf().fault(entry("Morrow/Content/Paks/Morrow_0-WindowsClient.pak").sha256,
                            fakes::FileShelf::stall_at(20'000, std::chrono::milliseconds(800)));
  ASSERT_TRUE(job->start_base_install(false, game, false));
  ASSERT_TRUE(test::eventually([&] { return job->counters().download_done >= 20'000; }));
  auto s = install_item.snapshot();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->state, DownloadState::downloading);
  EXPECT_TRUE(s->pausable);
  EXPECT_EQ(s->total_bytes, list_total());
  EXPECT_TRUE(install_item.is_running());
  EXPECT_FALSE(repair_item.is_running());
  EXPECT_EQ(repair_item.snapshot(), std::nullopt);  // hidden while the install runs
  EXPECT_EQ(repair_item.resume().error().code(), "CORE_GAME_INSTALL_NOTHING_TO_RESUME");
  EXPECT_TRUE(install_item.resume());  // already running: nothing to do
  EXPECT_GT(install_item.byte_counters().network, 0u);
  EXPECT_EQ(repair_item.byte_counters().network, 0u);  // the one job counts once
  ASSERT_TRUE(install_item.pause());
  EXPECT_FALSE(install_item.snapshot()->pausable);  // pausing
  finish(*job);
  EXPECT_EQ(install_item.snapshot()->state, DownloadState::paused);
  ASSERT_TRUE(install_item.cancel());
  EXPECT_EQ(install_item.snapshot(), std::nullopt);
  EXPECT_FALSE(fs::exists(data / "base-install.json"));

  job.reset();  // the job is gone: the items answer as unknown
  BaseInstallItem orphan(std::weak_ptr<BaseInstallJob>{}, false);
  EXPECT_EQ(orphan.snapshot(), std::nullopt);
  EXPECT_EQ(orphan.resume().error().code(), "CORE_DOWNLOAD_UNKNOWN_ITEM");
  EXPECT_EQ(orphan.pause().error().code(), "CORE_DOWNLOAD_UNKNOWN_ITEM");
}

}  // namespace
}  // namespace qlm::install
