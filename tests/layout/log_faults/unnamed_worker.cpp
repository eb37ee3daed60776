// A fixture of the log check: the worker's thread starts without a name.
#include "unnamed_worker.hpp"

void start(UnnamedWorker& w) {
  w.worker = std::thread([] {});
}
