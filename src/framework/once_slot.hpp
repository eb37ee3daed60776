#pragma once
// A process-wide callback slot that is filled at most once: the first filling wins, later ones are
// discarded, and reading never blocks.
#include <atomic>
#include <functional>
#include <memory>

namespace qlm::fw {

template <class Signature>
class OnceSlot {
 public:
  using Fn = std::function<Signature>;
  OnceSlot() = default;
  OnceSlot(const OnceSlot&) = delete;
  OnceSlot& operator=(const OnceSlot&) = delete;
  ~OnceSlot() { delete slot_.load(); }
  // Returns false (and drops `fn`) when the slot was already filled.
  bool fill(Fn fn) {
    auto boxed = new Fn(std::move(fn));
    Fn* expected = nullptr;
    if (!slot_.compare_exchange_strong(expected, boxed, std::memory_order_acq_rel)) {
      delete boxed;
      return false;
    }
    return true;
  }
  // The callback, or null when the slot is empty. Filled slots are never emptied, so the pointer
  // stays valid for the life of the process.
  const Fn* get() const { return slot_.load(std::memory_order_acquire); }
  bool filled() const { return get() != nullptr; }

 private:
  std::atomic<Fn*> slot_{nullptr};
};

}  // namespace qlm::fw
