#include "framework/gtk/main_queue.hpp"

#include <glib.h>

namespace qlm::fw::gtk {

MainQueue::~MainQueue() { close(); }

bool MainQueue::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  queue_.push_back(std::move(fn));
  // g_idle_add is safe from any thread; the source runs on the main loop.
  if (!source_) source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, this, nullptr);
  return true;
}

int MainQueue::drain(void* self) {
  auto* q = static_cast<MainQueue*>(self);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(q->mutex_);
    batch.swap(q->queue_);
    q->source_ = 0;
  }
  for (auto& fn : batch) fn();
  return G_SOURCE_REMOVE;
}

void MainQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (source_) g_source_remove(source_);
    source_ = 0;
    dropped.swap(queue_);
  }
  dropped.clear();  // outside the lock: a dropped answer may try to post again
}

bool MainQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace qlm::fw::gtk
