// The base install in a process of its own, killed with SIGKILL at random moments of a run and
// started again: it continues the pending install to the end, and base-install.json and
// install.json are always either absent or whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <random>

#include "install/install_fixture.hpp"

extern char** environ;

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

class InstallKill : public test::BaseInstallFixture {
 protected:
  pid_t spawn_child(const fs::path& output, const std::string& speed = "0") {
    const std::string program = QLM_INSTALL_CHILD;
    const std::string news = module.news_base(), social = module.social_base();
    const std::string data_text = data.string(), game_text = game.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(news.c_str()),
                            const_cast<char*>(social.c_str()), const_cast<char*>(data_text.c_str()),
                            const_cast<char*>(game_text.c_str()), const_cast<char*>(speed.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // The state files are absent or whole, never torn.
  void expect_state_files_whole() {
    if (fs::exists(data / "base-install.json")) {
      EXPECT_TRUE(read_pending_install(data)) << test::read_file(data / "base-install.json");
    }
    if (fs::exists(data / "install.json")) {
      EXPECT_EQ(read_install_config(data), game_exe_in_root(game).string()) << test::read_file(data / "install.json");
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
    const pid_t pid = spawn_child(output, "40000");
    // The kill lands a random while into the run, counted from its start: the child's own start
    // takes longer than the run's first second on a loaded machine.
    EXPECT_TRUE(test::eventually([&] { return test::read_file(output).find("started") != std::string::npos; }))
        << "the child did not start its run";
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 900)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Killed while its run was under way: the pending record stands.
    if (WIFSIGNALED(status) && fs::exists(data / "base-install.json")) ++killed_running;
    expect_state_files_whole();
    if (HasFailure()) FAIL() << "seed " << seed << ", trial " << trial;
  }
  EXPECT_GE(killed_running, 5) << "seed " << seed;

  const pid_t pid = spawn_child(output);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::read_file(output);
  EXPECT_NE(test::read_file(output).find("done"), std::string::npos) << test::read_file(output);
  EXPECT_FALSE(fs::exists(data / "base-install.json"));
  EXPECT_EQ(read_install_config(data), game_exe_in_root(game).string());
  for (const auto& e : base_manifest()->entries) {
    if (e.preserve) continue;
    EXPECT_EQ(test::read_file(game / e.path), test::read_file(test::test_build_files() / e.path)) << e.path;
  }
}

}  // namespace
}  // namespace qlm::install
