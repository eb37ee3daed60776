/*
 * Hands out one guard at a time and refuses new ones during a cooling second after each give-back.
 */
#include "app/prompt_slot.hpp"

#include <thread>

namespace qlm::app {

using namespace std::chrono_literals;

PromptSlot::PromptSlot(Now now, Sleep sleep) : now_(std::move(now)), sleep_(std::move(sleep)) {
  if (!sleep_) sleep_ = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

std::optional<PromptSlot::Guard> PromptSlot::try_acquire(Clock::time_point now) {
  bool expected = false;
  if (!busy_.compare_exchange_strong(expected, true, std::memory_order_acquire)) return std::nullopt;
  std::optional<Clock::time_point> next;
  {
    std::lock_guard lock(mutex_);
    next = next_open_at_;
  }
  if (!next || now >= *next) return Guard(this);
  // Clears the flag without give_back: stamping here would push the opening time on with every
  // retry, and wait could keep missing it.
  busy_.store(false, std::memory_order_release);
  return std::nullopt;
}

// Tries before checking the deadline, so a free slot is taken at once and a last try is made when
// the 3 s are up.
std::expected<PromptSlot::Guard, CodedError> PromptSlot::wait() {
  const auto deadline = now_() + 3s;
  for (;;) {
    const auto now = now_();
    if (auto guard = try_acquire(now)) return std::move(*guard);
    if (now >= deadline) return std::unexpected(CodedError{kPromptBusy});
    sleep_(50ms);
  }
}

void PromptSlot::give_back() {
  const auto next = now_() + 1s;
  {
    std::lock_guard lock(mutex_);
    // Stamped before busy_ is cleared, so the next taker sees it: closed at 10.0 s, the slot opens
    // at 11.0 s.
    next_open_at_ = next;
  }
  busy_.store(false, std::memory_order_release);
}

void PromptSlot::reset_for_tests() {
  std::lock_guard lock(mutex_);
  next_open_at_.reset();
}

PromptSlot& native_prompt_slot() {
  static PromptSlot slot;
  return slot;
}

}  // namespace qlm::app
