/*
 * Starts one timer thread per process that sleeps for the bound, then logs and ends the process if
 * it still exists.
 */
#include "main/teardown_bound.hpp"

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "app/log_writer.hpp"
#include "platform/named_thread.hpp"

namespace qlm::main {

void arm_teardown_bound(int code, std::chrono::milliseconds bound) {
  static std::once_flag armed;
  std::call_once(armed, [code, bound] {
    const bool started = platform::spawn_named_thread("exit-bound", [code, bound] {
      std::this_thread::sleep_for(bound);
      app::log_exit_stage("teardown", "still waiting after " + std::to_string(bound.count()) +
                                          " ms; ending the process with code " + std::to_string(code));
      // _Exit skips static destructors and atexit handlers, so this exit cannot wait on the
      // teardown it cuts short.
      std::_Exit(code);
    });
    if (!started) app::log_exit_stage("teardown", "the exit bound could not be started");
  });
}

}  // namespace qlm::main
