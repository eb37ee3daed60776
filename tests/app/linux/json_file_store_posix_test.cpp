// The store's cases that need POSIX means: a FIFO, a file size limit, a writer killed by a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "app/json_file_store_fixture.hpp"

namespace qlm::app {
namespace {

namespace fs = std::filesystem;

// Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a store
// that simply opened it would hang this test instead of failing it.
TEST_F(JsonFileStoreTest, RefusesAFifo) {
  fs::create_directories(store.folder());
  ASSERT_EQ(::mkfifo(at("fifo.json").c_str(), 0600), 0);
  auto r = store.read_bytes("fifo.json");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), StoreError::invalid);
}

TEST_F(JsonFileStoreTest, WriteThatFailsMidwayKeepsOldFile) {
  ASSERT_TRUE(store.write_bytes("history.json", "{\"old\":true}").has_value());
  // In a child, cap the file size so the write of the temporary fails part way.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Set in the child only, since the limit holds for the whole process and would hit later
    // tests. With SIGXFSZ ignored, going past it makes the write fail instead of ending the child.
    struct rlimit lim {
      4096, 4096
    };
    ::setrlimit(RLIMIT_FSIZE, &lim);
    // 100,000 bytes against a cap of 4,096. The child reports through its exit status, because a
    // gtest failure recorded there would not reach the parent.
    auto w = store.write_bytes("history.json", std::string(100'000, 'x'));
    ::_exit(!w.has_value() && w.error() == StoreError::io ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::read_file(at("history.json")), "{\"old\":true}");
  EXPECT_FALSE(fs::exists(at("history.json.tmp")));
}

TEST_F(JsonFileStoreTest, KilledWriterLeavesOldOrNewNeverGarbage) {
  ASSERT_TRUE(store.write_bytes("applied.json", record(0)).has_value());
  // A fixed seed gives the same sequence of delays on each run, though not the same moments within
  // a write.
  std::mt19937 rng(12345);
  int last_seen = 0;
  for (int round = 0; round < 100; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Goes on from the last record seen: after 41 it writes 42, 43 and so on until the kill.
      for (int n = last_seen + 1;; ++n) (void)store.write_bytes("applied.json", record(n));
    }
    // Between 500 and 20,499 microseconds, so the kill lands at varying points of a write.
    std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 20'000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    auto bytes = store.read_bytes("applied.json");
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(bytes->has_value());
    ASSERT_TRUE(is_whole_record(**bytes)) << "round " << round << ": " << (*bytes)->substr(0, 40);
    // The record's number starts at offset 5, and `stoi` stops at the first character after its
    // digits.
    last_seen = std::stoi((*bytes)->substr(5));
  }
  EXPECT_GT(last_seen, 0);
}

}  // namespace
}  // namespace qlm::app
