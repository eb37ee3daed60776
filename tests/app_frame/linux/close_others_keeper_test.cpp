// Linux only: a game's keeper is a process of the launcher's own program file that ends the game
// when the launcher dies. Windows has no keeper (a job object ends the game with the launcher), so
// there every other process of the launcher's file is a launcher.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "app/launcher_processes.hpp"
#include "platform/child_process.hpp"
#include "platform/process_facts.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using namespace std::chrono_literals;

// A game's keeper runs the launcher's own program file, yet it is no launcher to close. The check
// closes every other process of this program file, so it runs in a copy of the test binary of its
// own: other runs of this binary beside it are no business of it.
TEST(CloseOthersKeeper, AGameKeeperIsNoOtherLauncher) {
  test::TempFolder dir;
  const auto self = platform::current_executable_path();
  ASSERT_TRUE(self);
  std::string program;
  if (!::getenv(test::kOwnProcessVariable)) {
    const auto copy = dir.path() / "own" / self->filename();
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(*self, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    program = copy.string();
  }
  test::in_own_process(
      [&] {
        const auto game = dir.path() / "game" / "qlm-launcher-test";
        std::filesystem::create_directories(game.parent_path());
        std::filesystem::copy_file("/bin/sleep", game);
        std::filesystem::permissions(game, std::filesystem::perms::owner_all);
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
        ASSERT_TRUE(closed) << closed.error().text();
        EXPECT_EQ(*closed, 0u);
        EXPECT_FALSE(started->process.ended_within(0ms));
        ASSERT_TRUE(started->process.terminate(1));
        EXPECT_EQ(started->process.wait(), 1u);
      },
      program);
}

}  // namespace
}  // namespace qlm
