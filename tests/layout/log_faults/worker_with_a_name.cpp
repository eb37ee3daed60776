// A fixture of the log check: a thread named first thing, and a comment that names std::cerr.
#include <thread>

#include "platform/named_thread.hpp"

void start_named() {
  std::thread([] { qlm::platform::name_this_thread("named-worker"); }).join();  // not std::cerr
}
