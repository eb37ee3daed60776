// A stand-in launcher for the tests of a launcher's end: it starts the program named by its
// first argument as the launcher starts a game (suspended, bound to a game job, resumed), writes
// "started" to standard output, and then, by its second argument, waits to be killed ("wait")
// or, once a byte arrives on standard input, ends at once without any exit sequence ("exit").
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "launch/process/game_jobs.hpp"
#include "platform/child_process.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string program = argv[1], then = argv[2];
  auto file = qlm::platform::open_program_file(program, qlm::platform::LastLink::follow);
  if (!file) return 3;
  const std::string line = "\"" + program + "\"";
  qlm::platform::StartRequest request;
  request.executable_fd = file->get();
  request.command_line = line;
  auto started = qlm::platform::start_suspended(request);
  file->reset();
  if (!started) return 4;
  if (!qlm::launch::bind_game_job(&started->process)) return 5;
  if (!started->process.resume()) return 6;
  std::printf("started\n");
  std::fflush(stdout);
  if (then == "exit") {
    (void)std::getchar();
    std::_Exit(0);
  }
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
