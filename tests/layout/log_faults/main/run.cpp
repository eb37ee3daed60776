// A fixture of the log check: the program's entry may tell its console why its start failed.
#include <iostream>

int start_failed() {
  std::cerr << "the application cannot be built\n";
  return 101;
}
