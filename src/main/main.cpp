#include <csignal>

#include "main/run.hpp"

int main(int argc, char** argv) {
  // A page that goes away mid-answer must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  return qlm::main::run(argc, argv);
}
