#include "framework/task_runtime.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "platform/named_thread.hpp"

namespace qlm::fw {
namespace {

// Names every thread of a pool once, from inside the pool.
void name_pool_threads(asio::thread_pool& pool, unsigned count, const char* prefix) {
  auto counter = std::make_shared<std::atomic<unsigned>>(0);
  for (unsigned i = 0; i < count; ++i) {
    asio::post(pool, [counter, prefix] {
      std::string name = std::string(prefix) + std::to_string(counter->fetch_add(1));
      platform::name_this_thread(name);
    });
  }
}

}  // namespace

TaskRuntime::TaskRuntime(unsigned task_threads, unsigned blocking_threads)
    : tasks_(task_threads), blocking_(blocking_threads) {
  name_pool_threads(tasks_, task_threads, "qlm-task-");
  name_pool_threads(blocking_, blocking_threads, "qlm-block-");
}

TaskRuntime::~TaskRuntime() { shutdown(); }

TaskRuntime& TaskRuntime::shared() {
  // Tasks wait on blocking work, so the task pool is sized for waiting, not for CPU work.
  static TaskRuntime runtime(std::max(8u, std::thread::hardware_concurrency()), 64);
  return runtime;
}

void TaskRuntime::spawn(std::function<void()> task) {
  asio::post(tasks_, [task = std::move(task)] {
    try {
      task();
    } catch (...) {
      // A task that aborts ends alone; its call is answered by its reply's destructor.
    }
  });
}

void TaskRuntime::shutdown() {
  // Work still queued at shutdown is abandoned; its calls are answered by their replies.
  tasks_.stop();
  blocking_.stop();
  tasks_.join();
  blocking_.join();
}

}  // namespace qlm::fw
