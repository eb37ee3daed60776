#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <thread>

#include "updates/runtime_install.hpp"
#include "updates/runtime_fixture.hpp"
#include "updates/signed_runtime.hpp"

extern char** environ;

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Starts the child with its standard output on a pipe; returns once it has begun its work.
pid_t spawn_install(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  static const std::string program = QLM_RUNTIME_INSTALL_CHILD;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addclose(&actions, out[0]);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> env_text{"ASAN_OPTIONS=detect_leaks=0"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env_text.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return -1;
  }
  char c;
  (void)::read(out[0], &c, 1);
  ::close(out[0]);
  return pid;
}

TEST(RuntimeInstallCrash, AnInstallKilledAtAnyMomentLeavesOldOrNewFilesAndTheNextOneFinishes) {
  test::RuntimeFixture fx;
  const std::string old_lib(256 * 1024, 'o'), new_lib(512 * 1024, 'n'), old_extra = "old helper",
                    new_extra(128 * 1024, 'h');
  test::SignedRuntime runtime(fx.host(), new_lib);
  runtime.extra("helper.dll", new_extra);
  runtime.publish();
  const auto ledger = content_ledger_path();
  std::mt19937 random(std::random_device{}());
  int killed_mid_way = 0;
  for (int trial = 0; trial < 16; ++trial) {
    write_file(fx.binaries() / "Ashveil.dll", old_lib);
    write_file(fx.binaries() / "helper.dll", old_extra);
    install::clear_protected_caches_for_tests();
    // Both downloads pause half-way, so the kill lands anywhere from the fetch to the renames.
    fx.host().fault(test::sha256_hex(new_lib), fakes::ContentHost::stall_at(new_lib.size() / 2, std::chrono::milliseconds(60)));
    fx.host().fault(test::sha256_hex(new_extra), fakes::ContentHost::stall_at(new_extra.size() / 2, std::chrono::milliseconds(60)));
    const pid_t pid = spawn_install({fx.binaries().string(), fx.host().runtime_manifest_url("stable"),
                                     fx.host().runtime_base(), ledger->string()});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++killed_mid_way;

    const std::string lib = read_file(fx.binaries() / "Ashveil.dll");
    EXPECT_TRUE(lib == old_lib || lib == new_lib) << "trial " << trial << ": the library is whole, old or new";
    const std::string extra = read_file(fx.binaries() / "helper.dll");
    EXPECT_TRUE(extra == old_extra || extra == new_extra) << "trial " << trial;

    auto finished = run_runtime_update(fx.parts(), "stable", fx.server());
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_EQ(read_file(fx.binaries() / "Ashveil.dll"), new_lib);
    EXPECT_EQ(read_file(fx.binaries() / "helper.dll"), new_extra);
    EXPECT_FALSE(fs::exists(fx.binaries() / "Ashveil.dll.new"));
  }
  EXPECT_GT(killed_mid_way, 0) << "some kills landed before the install ended";
}

}  // namespace
}  // namespace qlm::updates
