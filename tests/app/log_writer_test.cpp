/*
 * Drives the log writer through real files below a temporary `LOCALAPPDATA`. Lines for
 * `launcher.log` are stamped, sanitised and appended, and a file above the threshold first moves
 * to `launcher.log.1`. Exit lines go to `launcher-exit.log` as they are, without rotation, and are
 * also handed to the session sink. Logging reports no failure to its caller, so the tests for a
 * missing or blocked folder look only at what is on disk afterwards.
 */
#include "app/log_writer.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "support/temp_folder.hpp"
#include "test_session_sink.hpp"

namespace qlm::app {
namespace {

// Members are destroyed in reverse order, so `env` goes while the folder it pointed to still
// exists; keep `tmp` first.
class LogWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { env.set("LOCALAPPDATA", tmp.path().string()); }
  // Only the path: the writer creates the folder itself, and tests that plant files beforehand
  // have to create it first.
  std::filesystem::path logs() const { return tmp.path() / "QUILLMOR" / "Logs"; }
  test::TempFolder tmp;
  test::EnvGuard env;
};

TEST_F(LogWriterTest, LineHasUtcTimestampAndSingleLineText) {
  append_launcher_log("first\r\nsecond");
  append_launcher_log("");
  const std::string content = test::read_file(logs() / "launcher.log");
  // The pattern must match the whole file, so exactly two lines are allowed. "\r\n" became two
  // spaces, and an empty text still gives a stamped line ending in a space.
  const std::regex line(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\] first  second\n)"
                        R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\] \n)");
  EXPECT_TRUE(std::regex_match(content, line)) << content;
}

TEST_F(LogWriterTest, LauncherLogCarriesOverlayPrefix) {
  launcher_log("scheduler started");
  const std::string content = test::read_file(logs() / "launcher.log");
  // The expected text spells out `hub 0.0.68`, so this fails as soon as the code writes another
  // number there.
  EXPECT_NE(content.find("Z] [overlay] hub 0.0.68 scheduler started\n"), std::string::npos) << content;
}

TEST_F(LogWriterTest, RotatesOnlyAboveThreshold) {
  std::filesystem::create_directories(logs());
  const auto log = logs() / "launcher.log";
  const auto old = logs() / "launcher.log.1";
  test::write_file(old, "older generation");
  // Exactly at the threshold is not above it: the line is appended to the same file and the older
  // generation stays.
  test::write_file(log, std::string(kLogRotateBytes, 'a'));
  append_launcher_log("in place");
  EXPECT_GT(std::filesystem::file_size(log), kLogRotateBytes);
  EXPECT_EQ(test::read_file(old), "older generation");

  test::write_file(log, std::string(kLogRotateBytes + 1, 'b'));
  append_launcher_log("fresh");
  EXPECT_EQ(std::filesystem::file_size(old), kLogRotateBytes + 1);  // older generation replaced
  const std::string fresh = test::read_file(log);
  // The filler holds no newline, so a count of one shows that rotation came before the append and
  // the new line stands alone.
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), '\n'), 1);
  EXPECT_NE(fresh.find("fresh"), std::string::npos);
}

TEST_F(LogWriterTest, TwoThreadsOverThresholdRotateOnce) {
  for (int round = 0; round < 20; ++round) {
    std::filesystem::create_directories(logs());
    const auto log = logs() / "launcher.log";
    const auto old = logs() / "launcher.log.1";
    // Cleared so that the size check below speaks for this round only.
    std::filesystem::remove(old);
    test::write_file(log, std::string(kLogRotateBytes + 1, 'c'));
    std::thread a([] { append_launcher_log("from a"); });
    std::thread b([] { append_launcher_log("from b"); });
    a.join();
    b.join();
    // The big generation survives: a second rotation would have replaced it with a tiny file.
    ASSERT_EQ(std::filesystem::file_size(old), kLogRotateBytes + 1) << "round " << round;
    const std::string fresh = test::read_file(log);
    EXPECT_NE(fresh.find("from a"), std::string::npos);
    EXPECT_NE(fresh.find("from b"), std::string::npos);
  }
}

TEST_F(LogWriterTest, ConcurrentLinesNeverInterleave) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) append_launcher_log(std::string(100, static_cast<char>('a' + t)));
    });
  for (auto& th : threads) th.join();
  const std::string content = test::read_file(logs() / "launcher.log");
  // The back-reference wants the same letter 100 times, so a line mixing the output of two threads
  // does not match.
  const std::regex line(R"(\[[^\]]+\] ([a-h])\1{99})");
  std::size_t count = 0, start = 0;
  for (std::size_t nl; (nl = content.find('\n', start)) != std::string::npos; start = nl + 1, ++count)
    ASSERT_TRUE(std::regex_match(content.substr(start, nl - start), line))
        << content.substr(start, nl - start);
  // Eight threads with 200 lines each: none may be lost either.
  EXPECT_EQ(count, 1600u);
}

TEST_F(LogWriterTest, ExitLogIsNeverRotatedNorSanitisedButMirrorIsHandedOn) {
  auto& sink = test::TestSessionSink::instance();
  sink.open(tmp.path() / "session");
  std::filesystem::create_directories(logs());
  const auto exit_log = logs() / "launcher-exit.log";
  // Already over the rotation threshold, so a rotation would show up as a `.1` file. The tab in
  // the next text shows that nothing is replaced.
  test::write_file(exit_log, std::string(kLogRotateBytes + 10, 'e'));
  log_exit_stage("guard", "stopped\tnow");
  EXPECT_FALSE(std::filesystem::exists(logs() / "launcher-exit.log.1"));
  const std::string content = test::read_file(exit_log);
  EXPECT_NE(content.find("] shutdown stage=guard stopped\tnow\n"), std::string::npos);
  ASSERT_EQ(sink.lines().size(), 1u);
  EXPECT_EQ(sink.lines()[0], (tmp.path() / "session").string() + "|shutdown stage=guard stopped\tnow");
  // The sink is one instance shared by the process, so it is closed again for the tests that
  // follow.
  sink.open(std::nullopt);
}

TEST_F(LogWriterTest, NothingWrittenWithoutLocalDataFolder) {
  // All three are removed so that none is left to name a data folder.
  env.unset("LOCALAPPDATA");
  env.unset("XDG_DATA_HOME");
  env.unset("HOME");
  append_launcher_log("dropped");
  log_exit_event("dropped");
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "QUILLMOR"));
}

TEST_F(LogWriterTest, UnwritableFolderIsSwallowed) {
  // A plain file at this name makes creating `Logs` below it impossible.
  test::write_file(tmp.path() / "QUILLMOR", "a file where the folder should be");
  append_launcher_log("dropped");  // must simply return
  EXPECT_TRUE(std::filesystem::is_regular_file(tmp.path() / "QUILLMOR"));
}

}  // namespace
}  // namespace qlm::app
