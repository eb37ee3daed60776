// Threads nobody joins may still log while the process ends (the exit bound's own line comes
// just as the teardown finishes): what the writer keeps for them is still there then.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/log_writer.hpp"
#include "platform/named_thread.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm::app {
namespace {

using namespace std::chrono_literals;

std::atomic<int> lines{0};

QLM_OWN_PROCESS_TEST(LogWriterAtExit, AThreadLoggingWhileTheProcessEndsTouchesNothingFreed) {
  // Removed as the process ends, with the rest of its statics.
  static test::TempFolder folder;
  ::setenv("LOCALAPPDATA", folder.path().c_str(), 1);
  ASSERT_TRUE(platform::spawn_named_thread("logs-at-exit", [] {
    for (;;) {
      append_launcher_log("still logging");
      log_exit_stage("teardown", "still waiting");
      ++lines;
    }
  }));
  for (int i = 0; i < 1000 && lines.load() < 50; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(lines.load(), 50) << "the logging thread did not run";
  // The process ends as a launcher's does after its teardown, the thread still logging.
  std::exit(0);
}

}  // namespace
}  // namespace qlm::app
