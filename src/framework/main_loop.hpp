#pragma once
// A main-thread event loop made of a queue of closures (the headless backend's loop).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace qlm::fw {

class QueueLoop {
 public:
  void post(std::function<void()> fn);
  // Runs posted closures on the calling thread until quit(); closures posted after quit are dropped.
  void run();
  void quit();
  // Once quit: what is posted from now on is dropped.
  bool ended();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool quit_ = false;
};

}  // namespace qlm::fw
