#pragma once
// The one native-prompt slot of the process: at most one prompt open, none within one second
// after the previous one closed. The clock and the sleep are injectable so tests need not wait.
#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>

#include "app/coded_error.hpp"

namespace qlm::app {

inline constexpr std::string_view kPromptBusy = "CORE_REALM_PROMPT_BUSY";

class PromptSlot {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  // Proof of holding the slot; given back once, explicitly or when dropped, with the stamp.
  class Guard {
   public:
    Guard(Guard&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() { release(); }
    void release() {
      if (auto* s = std::exchange(slot_, nullptr)) s->give_back();
    }

   private:
    friend class PromptSlot;
    explicit Guard(PromptSlot* slot) : slot_(slot) {}
    PromptSlot* slot_;
  };

  explicit PromptSlot(Now now = &Clock::now, Sleep sleep = nullptr);

  std::optional<Guard> try_acquire(Clock::time_point now);
  std::optional<Guard> try_acquire() { return try_acquire(now_()); }
  // Retries every 50 ms for up to 3 s; then CORE_REALM_PROMPT_BUSY.
  [[nodiscard]] std::expected<Guard, CodedError> wait();
  Clock::time_point now() const { return now_(); }
  // Forgets the last prompt's cooling second, so each test of a binary starts with a free slot
  // whatever the test before it asked. A held slot stays held.
  void reset_for_tests();

 private:
  void give_back();
  Now now_;
  Sleep sleep_;
  std::atomic<bool> busy_{false};
  std::mutex mutex_;
  std::optional<Clock::time_point> next_open_at_;
};

// The process's slot.
PromptSlot& native_prompt_slot();

}  // namespace qlm::app
