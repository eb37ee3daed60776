#pragma once
// A pool of worker threads that grows with its work and shrinks when idle: a thread starts only
// when a job waits with no worker free (up to a bound; past it jobs queue), and a worker that has
// had nothing to do for a while ends. An idle launcher keeps none of them.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qlm::fw {

class ElasticPool {
 public:
  // What shutdown() does with the jobs still queued.
  enum class AtShutdown { drop, run };
  struct Options {
    std::string name_prefix;  // workers are named PREFIX + slot ("qlm-task-0")
    unsigned max_threads = 8;
    std::chrono::milliseconds idle_exit{2000};
    AtShutdown at_shutdown = AtShutdown::drop;
  };

  explicit ElasticPool(Options options);
  ~ElasticPool();
  ElasticPool(const ElasticPool&) = delete;
  ElasticPool& operator=(const ElasticPool&) = delete;

  // Queues a job; false (and the job is dropped) once the pool is shut down. A job that throws
  // ends alone.
  bool post(std::function<void()> job);
  // Takes no more jobs, drops or runs the queued ones (as the options say) and waits for every
  // worker to end. A job may not shut its own pool down.
  void shutdown();
  // The workers alive now.
  std::size_t threads() const;

 private:
  void work(unsigned slot);
  void run_next(std::unique_lock<std::mutex>& lock);
  bool start_worker();  // with mutex_ held

  const Options options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable ended_;
  std::deque<std::function<void()>> jobs_;
  std::vector<bool> slots_;  // slot numbers in use, so names stay small and are reused
  std::size_t alive_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace qlm::fw
