#pragma once
// The runtime update lock: one process-wide lock without data that orders the runtime install,
// the start-up prefetch and the direct start (which wait for it) and the launcher update hold
// (which only ever tries it). A wait has a bound: past it the lock counts as busy.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qlm::updates {

// Longer than a runtime update of every file over a slow line takes, so only a holder that
// hangs makes a waiter give up.
inline constexpr std::chrono::minutes kRuntimeLockWait{10};

class RuntimeUpdateLock {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (lock_) lock_->release();
    }

   private:
    friend class RuntimeUpdateLock;
    explicit Guard(RuntimeUpdateLock* lock) : lock_(lock) {}
    RuntimeUpdateLock* lock_;
  };

  // Waits while another holder keeps it, up to `bound`; none (busy) past it.
  std::optional<Guard> wait(std::chrono::milliseconds bound = kRuntimeLockWait);
  // The lock at once, or none while it is held.
  std::optional<Guard> try_take();
  bool held() const;

 private:
  void release();
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  bool held_ = false;
};

// The process's lock, created on first use.
RuntimeUpdateLock& runtime_update_lock();

// The lock held for as long as the returned value lives (the direct start's slot); null when it
// stayed busy past its bound.
std::shared_ptr<void> hold_runtime_update_lock();

}  // namespace qlm::updates
