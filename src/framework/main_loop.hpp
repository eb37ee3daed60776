#pragma once
// A main-thread event loop made of a queue of closures (the headless backend's loop).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace qlm::fw {

class QueueLoop {
 public:
  // False once the loop has been told to quit: the closure is dropped (destroyed on the caller's
  // thread, never under the loop's lock).
  bool post(std::function<void()> fn);
  // Runs posted closures on the calling thread until quit(). Closures still queued then are
  // dropped. No closure runs or is destroyed while the loop's lock is held: one that posts, or
  // whose destruction joins a thread that posts, must never wait on the loop itself.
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
