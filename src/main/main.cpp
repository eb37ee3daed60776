#include "main/run.hpp"
#include "platform/process_start.hpp"

int main(int argc, char** argv) {
  // A page that goes away mid-answer must not end the process.
  qlm::platform::ignore_broken_pipes();
  return qlm::main::run(qlm::platform::program_arguments(argc, argv));
}
