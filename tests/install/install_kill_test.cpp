// The base install in a process of its own, killed (SIGKILL, TerminateProcess) at random moments
// of a run and started again: it continues the pending install to the end, and base-install.json
// and install.json are always either absent or whole.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "install/install_fixture.hpp"
#include "support/killable_child.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

class InstallKill : public test::BaseInstallFixture {
 protected:
  std::unique_ptr<test::KillableChild> spawn_child(const fs::path& output, const std::string& speed = "0") {
    test::KillableChildOptions options;
    options.output_file = output;
    options.leak_check = true;
    auto child = std::make_unique<test::KillableChild>(
        QLM_INSTALL_CHILD, std::vector<std::string>{module.news_base(), module.social_base(), data.string(), game.string(), speed},
        options);
    EXPECT_TRUE(child->started());
    return child;
  }
  // The state files are absent or whole, never torn.
  void expect_state_files_whole() {
    if (fs::exists(data / "base-install.json")) {
      EXPECT_TRUE(read_pending_install(data)) << test::read_file(data / "base-install.json");
    }
    if (fs::exists(data / "install.json")) {
      EXPECT_EQ(install_config::read_install_config(data), install_config::game_exe_in_root(game).string()) << test::read_file(data / "install.json");
    }
  }
};

TEST_F(InstallKill, KilledRunsLeaveWholeStateAndTheNextStartFinishes) {
  // Each killed run moves 40 KB a second, so its kill lands inside the run.
  std::random_device rd;
  const auto seed = rd();
  std::mt19937 rng(seed);
  const fs::path output = dir.path() / "child.out";
  int killed_running = 0;
  for (int trial = 0; trial < 8; ++trial) {
    const auto child = spawn_child(output, "40000");
    // The kill lands a random while into the run, counted from its start: the child's own start
    // takes longer than the run's first second on a loaded machine.
    EXPECT_TRUE(test::eventually([&] { return test::read_file(output).find("started") != std::string::npos; }))
        << "the child did not start its run";
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 900)(rng)));
    child->kill();
    // Killed while its run was under way: the pending record stands.
    if (child->wait().killed && fs::exists(data / "base-install.json")) ++killed_running;
    expect_state_files_whole();
    if (HasFailure()) FAIL() << "seed " << seed << ", trial " << trial;
  }
  EXPECT_GE(killed_running, 5) << "seed " << seed;

  const auto last = spawn_child(output)->wait();
  ASSERT_TRUE(!last.killed && last.exit_code == 0) << test::read_file(output);
  EXPECT_NE(test::read_file(output).find("done"), std::string::npos) << test::read_file(output);
  EXPECT_FALSE(fs::exists(data / "base-install.json"));
  EXPECT_EQ(install_config::read_install_config(data), install_config::game_exe_in_root(game).string());
  for (const auto& e : base_manifest()->entries) {
    if (e.preserve) continue;
    EXPECT_EQ(test::read_file(game / e.path), test::read_file(test::test_build_files() / e.path)) << e.path;
  }
}

}  // namespace
}  // namespace qlm::install
