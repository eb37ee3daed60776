// A stand-in launcher for the tests of a launcher's end: it starts the program named by its
// first argument as the launcher starts a game (suspended, bound to a game job, resumed), writes
// "started" to standard output, and then, by its second argument, waits to be killed ("wait")
// or, once a byte arrives on standard input, ends at once without any exit sequence ("exit").
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "launch/process/game_jobs.hpp"
#include "platform/child_process.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string program = argv[1], then = argv[2];
  const int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 3;
  const std::string line = "\"" + program + "\"";
  qlm::platform::StartRequest request;
  request.executable_fd = fd;
  request.command_line = line;
  auto started = qlm::platform::start_suspended(request);
  ::close(fd);
  if (!started) return 4;
  if (!qlm::launch::bind_game_job(&started->process)) return 5;
  if (!started->process.resume()) return 6;
  std::printf("started\n");
  std::fflush(stdout);
  if (then == "exit") {
    char go = 0;
    (void)!::read(0, &go, 1);
    ::_exit(0);
  }
  for (;;) ::pause();
}
