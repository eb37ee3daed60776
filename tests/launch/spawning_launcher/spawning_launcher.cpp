// A stand-in for the launcher process of the process tests: a program of its own (not a fork of
// the test, whose threads a forked child would not have) that starts PROGRAM suspended through
// the launcher's own spawner, resumes it, prints its process id as a line on standard output and
// then waits until it is killed.
//
//   qlm_spawning_launcher PROGRAM
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/child_process.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qlm_spawning_launcher PROGRAM\n");
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 3;
  const std::string line = "\"" + std::string(argv[1]) + "\"";
  qlm::platform::StartRequest request;
  request.executable_fd = fd;
  request.command_line = line;
  request.environment = {"PATH=/usr/bin"};
  auto started = qlm::platform::start_suspended(request);
  ::close(fd);
  if (!started || !started->process.resume()) return 4;
  std::printf("%d\n", static_cast<int>(started->process.pid()));
  std::fflush(stdout);
  for (;;) ::pause();
}
