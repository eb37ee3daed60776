#include "main/run.hpp"
#include "platform/process_start.hpp"

int main(int argc, char** argv) {
  // Before anything loads a library.
  qlm::platform::load_system_libraries_from_system_folder_only();
  // A page that goes away mid-answer must not end the process.
  qlm::platform::ignore_broken_pipes();
  return qlm::main::run(qlm::platform::program_arguments(argc, argv));
}
