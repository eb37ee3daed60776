#include "platform/named_thread.hpp"
#include "platform/process_start.hpp"

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <thread>

namespace qlm::platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void ignore_broken_pipes() noexcept { std::signal(SIGPIPE, SIG_IGN); }

void load_system_libraries_from_system_folder_only() noexcept {}

// SIGTERM is blocked in this thread and every thread started after it; one thread waits for it.
void watch_close_requests(std::function<void()> on_close) {
  static sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  (void)spawn_named_thread("close-requests", [on_close = std::move(on_close)] {
    for (int sig = 0;;) {
      if (sigwait(&set, &sig) != 0) continue;
      on_close();
    }
  });
}

}  // namespace qlm::platform
