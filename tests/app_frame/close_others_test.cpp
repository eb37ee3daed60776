#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "app/launcher_processes.hpp"
#include "platform/child_process.hpp"
#include "platform/process_facts.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

extern char** environ;

namespace qlm {
namespace {

using namespace std::chrono_literals;

pid_t spawn(const std::filesystem::path& program, std::vector<std::string> args) {
  std::vector<char*> argv;
  std::string prog = program.string();
  argv.push_back(prog.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

bool exited(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

void end(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// Copies of a system program stand in for the launcher, so only our own children match.
class CloseOthersTest : public ::testing::Test {
 protected:
  std::filesystem::path copy_of(const char* system_program, const std::string& folder) {
    auto dest = dir_.path() / folder / "qlm-launcher-test";
    std::filesystem::create_directories(dest.parent_path());
    std::filesystem::copy_file(system_program, dest);
    std::filesystem::permissions(dest, std::filesystem::perms::owner_all);
    return dest;
  }
  test::TempFolder dir_;
};

TEST_F(CloseOthersTest, ClosesOnlyProcessesOfThisExecutablePath) {
  const auto mine = copy_of("/bin/sleep", "a");
  const auto other_install = copy_of("/bin/sleep", "b");
  const pid_t a1 = spawn(mine, {"30"});
  const pid_t a2 = spawn(mine, {"30"});
  const pid_t b1 = spawn(other_install, {"30"});
  auto closed = app::close_other_instances(mine, ::getpid(), 5s);
  ASSERT_TRUE(closed) << closed.error().text;
  EXPECT_EQ(*closed, 2u);
  EXPECT_TRUE(exited(a1));
  EXPECT_TRUE(exited(a2));
  EXPECT_FALSE(exited(b1));
  end(b1);
  // Nothing left to close.
  EXPECT_EQ(app::close_other_instances(mine, ::getpid(), 1s), 0u);
}

TEST_F(CloseOthersTest, AProcessThatStaysFailsWithTheLockedCode) {
  const auto mine = copy_of("/bin/sh", "a");
  const pid_t stubborn = spawn(mine, {"-c", "trap '' TERM; while :; do sleep 0.05; done"});
  std::this_thread::sleep_for(200ms);  // the trap is set
  auto closed = app::close_other_instances(mine, ::getpid(), 300ms);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().text, "CORE_APP_UPDATE_INSTANCE_LOCKED");
  EXPECT_FALSE(exited(stubborn));
  end(stubborn);
}

TEST_F(CloseOthersTest, FindsProcessesByFileNameIgnoringAsciiCase) {
  const auto mine = copy_of("/bin/sleep", "a");
  const pid_t a1 = spawn(mine, {"30"});
  auto found = platform::find_processes_by_file_name("QLM-Launcher-TEST");
  ASSERT_TRUE(found);
  EXPECT_NE(std::find(found->begin(), found->end(), a1), found->end());
  EXPECT_TRUE(platform::find_processes_by_file_name("")->empty());
  end(a1);
}

// A game's keeper runs the launcher's own program file, yet it is no launcher to close. The check
// closes every other process of this program file, so it runs in a copy of the test binary of its
// own: other runs of this binary beside it are no business of it.
TEST_F(CloseOthersTest, AGameKeeperIsNoOtherLauncher) {
  const auto self = platform::current_executable_path();
  ASSERT_TRUE(self);
  std::string program;
  if (!::getenv(test::kOwnProcessVariable)) {
    const auto copy = dir_.path() / "own" / self->filename();
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(*self, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    program = copy.string();
  }
  test::in_own_process(
      [&] {
        const auto game = copy_of("/bin/sleep", "game");
        const int fd = ::open(game.c_str(), O_RDONLY | O_CLOEXEC);
        const std::string line = "\"" + game.string() + "\" 30";
        platform::StartRequest request;
        request.executable_fd = fd;
        request.command_line = line;
        auto started = platform::start_suspended(request);
        ::close(fd);
        ASSERT_TRUE(started);
        ASSERT_TRUE(started->process.resume());
        auto closed = app::close_other_instances(*self, ::getpid(), 1s);
        ASSERT_TRUE(closed) << closed.error().text;
        EXPECT_EQ(*closed, 0u);
        EXPECT_FALSE(started->process.ended_within(0ms));
        ASSERT_TRUE(started->process.terminate(1));
        EXPECT_EQ(started->process.wait(), 1u);
      },
      program);
}

}  // namespace
}  // namespace qlm
