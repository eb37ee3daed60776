#pragma once
// Closures for the GTK main loop, posted from any thread and run in order by one idle source.
// Shared by whatever may post late (a command's answer from a worker thread): once closed, with
// the backend gone, posts are dropped instead of reaching freed objects.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace qlm::fw::gtk {

class MainQueue {
 public:
  MainQueue() = default;
  ~MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  // False when the queue is closed (the closure is dropped).
  bool post(std::function<void()> fn);
  // Drops what is queued and every later post; the queued closures are destroyed here.
  void close();
  bool closed() const;

 private:
  static int drain(void* self);

  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  unsigned source_ = 0;
  bool closed_ = false;
};

}  // namespace qlm::fw::gtk
