// The server list's save failing part way, by a file size limit (POSIX only).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "servers/server_list_file_fixture.hpp"

namespace qlm::servers {
namespace {

TEST_F(ServerListFile, AFailedSaveLeavesTheOldFileInPlace) {
  const std::string damaged = R"({"servers":[{"id":"a","kind":"Local"}]})";
  write(damaged);
  // The temporary cannot be written: no file of this process may grow past 100 bytes meanwhile,
  // room for the damaged file's copy but not for the new list (a stale temporary no longer
  // blocks a write, and permissions do not stop root).
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string failed = code(add_server_body(dir_.path(), realm("ember-hold")));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(failed, "CORE_SERVERS_STORE_SAVE");
  EXPECT_EQ(read(), damaged);  // copied aside, never moved: servers.json is still there
}

}  // namespace
}  // namespace qlm::servers
