#include "main/run.hpp"
#include "platform/process_start.hpp"

#ifndef _WIN32
#include "platform/adopted_processes.hpp"
#endif

int main(int argc, char** argv) {
  // Before anything loads a library.
  qlm::platform::load_system_libraries_from_system_folder_only();
  // A page that goes away mid-answer must not end the process.
  qlm::platform::ignore_broken_pipes();
#ifndef _WIN32
  // Orphans that come back to the launcher once it keeps them (the game's keepers need it) and
  // that no keeper owns are reaped, not left as zombies.
  qlm::platform::reap_orphans_kept();
#endif
  return qlm::main::run(qlm::platform::program_arguments(argc, argv));
}
