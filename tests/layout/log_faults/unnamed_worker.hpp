// A fixture of the log check: a worker whose thread nobody names.
#include <thread>

struct UnnamedWorker {
  std::thread worker;
};
