/*
 * Checks how the launcher recognises the line a game prints once it has started, and when that
 * line fires the game_started hook. Both tests push their bytes through a real pipe, filled by a
 * second thread while the code under test reads on the test's own thread. The first test looks at
 * the reader's answer alone; the second looks at the hook's effects, which also depend on the
 * callback that says whether a game job lives.
 */
#include "launch/adapters/start_signal.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "launch/adapters/adapter_records.hpp"
#include "support/test_pipe.hpp"

namespace qlm::launch {
namespace {

// Runs the reader on a pipe that another thread fills with `output` and then closes; the writer
// never blocks, since the reader drains everything.
template <class Reader>
void with_output(const std::string& output, Reader&& reader) {
  test::TestPipe pipe;
  ASSERT_TRUE(test::make_test_pipe(pipe));
  // The thread owns the write end, so its reset closes the pipe and gives the reader its end of
  // file; without that, a drain would wait forever and join would never be reached.
  std::thread writer([end = std::move(pipe.write), output]() mutable {
    (void)test::write_all(end.get(), output);
    end.reset();
  });
  reader(pipe.read.get());
  writer.join();
}

TEST(StartSignal, TheLineProtocol) {
  const std::string big(200'000, 'x');  // more than a pipe holds: it must be drained
  // The limits come in pairs: the signal counts as the eighth line but not as the ninth, and after
  // a 63-byte line but not after a 64-byte one. The garbage string needs its explicit length of 6
  // to keep the zero byte.
  struct Case {
    const char* name;
    std::string output;
    bool seen;
  } cases[] = {
      {"the line alone", "game-started\n", true},
      {"after another line, ended by CR LF, then more output", "loading\ngame-started\r\n" + big, true},
      {"seven other lines first", std::string("a\nb\nc\nd\ne\nf\ng\n") + "game-started\n", true},
      {"eight other lines first", std::string("a\nb\nc\nd\ne\nf\ng\nh\n") + "game-started\n", false},
      {"63 bytes is a line", std::string(63, 'y') + "\ngame-started\n", true},
      {"a 64-byte first line", std::string(64, 'y') + "\ngame-started\n", false},
      {"no line feed at the end", "game-started", false},
      {"two carriage returns", "game-started\r\r\n", false},
      {"garbage", std::string("\x01\xff\x00zz\n", 6) + big, false},
      {"nothing at all", "", false},
  };
  for (const auto& c : cases)
    with_output(c.output,
                [&](platform::NativeFile fd) { EXPECT_EQ(read_start_signal(fd), c.seen) << c.name; });
}

TEST(StartSignal, TheHookRunsOnceWhileAGameJobLives) {
  std::atomic<int> calls{0};
  std::string game;
  game_hook_slots().game_started.fill([&](const std::string& id) {
    ++calls;
    game = id;
  });
  with_output("x\ngame-started\r\nmore\n",
              [&](platform::NativeFile fd) { watch_game_started(fd, "gravewind", [] { return true; }); });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(game, "gravewind");
  // No live game job: the signal alone does not count.
  with_output("game-started\n",
              [&](platform::NativeFile fd) { watch_game_started(fd, "gravewind", [] { return false; }); });
  with_output(std::string(64, 'z'),
              [&](platform::NativeFile fd) { watch_game_started(fd, "gravewind", [] { return true; }); });
  // Still the one call of the first run, as the counter is not reset between runs.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace qlm::launch
