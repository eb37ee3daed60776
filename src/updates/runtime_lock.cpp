#include "updates/runtime_lock.hpp"

namespace qlm::updates {

std::optional<RuntimeUpdateLock::Guard> RuntimeUpdateLock::wait(std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  if (!freed_.wait_for(lock, bound, [this] { return !held_; })) return std::nullopt;
  held_ = true;
  return Guard(this);
}

std::optional<RuntimeUpdateLock::Guard> RuntimeUpdateLock::try_take() {
  std::lock_guard lock(mutex_);
  if (held_) return std::nullopt;
  held_ = true;
  return Guard(this);
}

bool RuntimeUpdateLock::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void RuntimeUpdateLock::release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  freed_.notify_one();
}

RuntimeUpdateLock& runtime_update_lock() {
  static auto* lock = new RuntimeUpdateLock();
  return *lock;
}

std::shared_ptr<void> hold_runtime_update_lock() {
  auto held = runtime_update_lock().wait();
  if (!held) return nullptr;
  return std::make_shared<RuntimeUpdateLock::Guard>(std::move(*held));
}

}  // namespace qlm::updates
