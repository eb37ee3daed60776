#include "framework/task_runtime.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qlm::fw {
namespace {

// A worker idle this long ends; the next job starts a new one (a few tens of microseconds).
constexpr std::chrono::milliseconds kIdleExit{2000};

}  // namespace

TaskRuntime::TaskRuntime(unsigned task_threads, unsigned blocking_threads)
    : tasks_({"qlm-task-", task_threads, kIdleExit, ElasticPool::AtShutdown::drop}),
      blocking_({"qlm-block-", blocking_threads, kIdleExit, ElasticPool::AtShutdown::drop}) {}

TaskRuntime::~TaskRuntime() { shutdown(); }

TaskRuntime& TaskRuntime::shared() {
  // Tasks wait on blocking work, so the task pool is sized for waiting, not for CPU work.
  static TaskRuntime runtime(std::max(8u, std::thread::hardware_concurrency()), 64);
  return runtime;
}

void TaskRuntime::spawn(std::function<void()> task) {
  // A task that aborts ends alone; its call is answered by its reply's destructor.
  tasks_.post(std::move(task));
}

void TaskRuntime::shutdown() {
  // Tasks still queued at shutdown are abandoned; their calls are answered by their replies.
  // Running tasks finish first, and the blocking pool stays up until they have, so the blocking
  // work they wait for still runs and their wait ends.
  tasks_.shutdown();
  blocking_.shutdown();
}

}  // namespace qlm::fw
