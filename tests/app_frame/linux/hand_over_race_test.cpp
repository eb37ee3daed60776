// Linux only: two starts at once meet at the hand-over socket's file. A start that finds a socket
// file nobody serves yet must tell a start still making its listener there from one that is gone:
// the first is handed over to once it listens, the second's file is replaced. (Windows pipes have
// no file left behind.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "app_frame/launcher_process.hpp"
#include "platform/unique_fd.hpp"

namespace qlm {
namespace {

using namespace std::chrono_literals;
using test::LauncherProcess;
using test::SecondStartTest;

std::filesystem::path only_socket(const std::filesystem::path& run) {
  std::filesystem::path found;
  for (const auto& e : std::filesystem::directory_iterator(run))
    if (e.path().extension() == ".sock") found = e.path();
  return found;
}

ino_t inode_of(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A launcher killed while serving leaves its socket file; the next start replaces it and serves,
// and a start after that is handed over to it. A start that meets a socket file whose owner is
// still making its listener (it holds the start lock, has bound and not yet listens) waits for
// it and hands over to it, leaving its file alone.
TEST_F(SecondStartTest, AStartTellsAStartStillBindingFromOneThatIsGone) {
  const auto run = dir_.path() / "run";
  std::filesystem::path socket_file;
  {
    LauncherProcess killed(dir_.path(), {});
    ASSERT_TRUE(ready());
    socket_file = only_socket(run);
    ASSERT_FALSE(socket_file.empty());
    ASSERT_EQ(::kill(static_cast<pid_t>(killed.pid()), SIGKILL), 0);
    ASSERT_EQ(killed.wait_exit(20s), -1);
  }
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(socket_file)));
  std::filesystem::remove(dir_.path() / "ready.json");
  {
    LauncherProcess next(dir_.path(), {});
    ASSERT_TRUE(ready()) << "the start after a killed launcher did not serve";
    LauncherProcess after(dir_.path(), {});
    EXPECT_EQ(after.wait_exit(20s), 0) << "the start after that was not handed over";
    EXPECT_FALSE(next.wait_exit(0ms));
    ASSERT_TRUE(next.request_close());
    ASSERT_EQ(next.wait_exit(20s), 0);
  }

  // This test is now the start still binding: it holds the lock and has bound, not listening.
  platform::UniqueFd lock(
      ::open((socket_file.native() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(lock);
  ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
  std::filesystem::remove(socket_file);
  platform::UniqueFd own(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket_file.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(own.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  const ino_t bound = inode_of(socket_file);

  LauncherProcess racing(dir_.path(), {"--first-run=gravewind"});
  // The racing start finds nobody listening and waits for the lock, holding its file open (or,
  // unmended, takes the socket file for a leftover); only then does this start listen.
  const auto lock_name = socket_file.native() + ".lock";
  const auto waits_for_lock = [&] {
    std::error_code ec;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(racing.pid()) + "/fd", ec))
      if (std::filesystem::read_symlink(fd.path(), ec).native() == lock_name) return true;
    return false;
  };
  bool met = false;
  for (int i = 0; i < 1000 && !met; ++i) {
    met = waits_for_lock() || inode_of(socket_file) != bound;
    if (!met) std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(met) << "the racing start never reached the channel";
  ASSERT_EQ(::listen(own.get(), 8), 0);
  lock.reset();
  std::string received;
  std::thread serving([&] {
    // Its look at the address connects and says nothing; the hand-over follows.
    while (received.empty()) {
      platform::UniqueFd conn(::accept4(own.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!conn) return;
      timeval tv{20, 0};
      ::setsockopt(conn.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      char buf[4096];
      for (ssize_t n; (n = ::recv(conn.get(), buf, sizeof buf, 0)) > 0;)
        received.append(buf, static_cast<std::size_t>(n));
      if (!received.empty()) (void)::send(conn.get(), "ok", 2, MSG_NOSIGNAL);
    }
  });
  const auto code = racing.wait_exit(30s);
  ::shutdown(own.get(), SHUT_RDWR);
  serving.join();
  EXPECT_EQ(inode_of(socket_file), bound) << "the racing start removed the socket of a start still binding";
  ASSERT_TRUE(code) << "the racing start did not end: it serves on a socket of its own";
  EXPECT_EQ(*code, 0);
  EXPECT_NE(received.find("--first-run=gravewind"), std::string::npos) << received;
}

}  // namespace
}  // namespace qlm
