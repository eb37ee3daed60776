#pragma once
// How long a confirmation dialog has been in front of the player. Time counts only between two
// ticks that both found the dialog in front, at most half a second a step, so a stalled message
// loop cannot make up the time and a dialog behind another window counts nothing.
#include <algorithm>
#include <chrono>
#include <optional>

namespace qlm::fw {

inline constexpr std::chrono::milliseconds kForegroundMaxStep{500};

class ForegroundClock {
 public:
  using Clock = std::chrono::steady_clock;

  void tick(bool foreground, Clock::time_point now = Clock::now()) {
    if (previous_ && was_foreground_ && foreground)
      accumulated_ += std::min<Clock::duration>(now - *previous_, kForegroundMaxStep);
    previous_ = now;
    was_foreground_ = foreground;
  }
  // A tick, then the time counted so far kept as the time of the confirm press.
  void press(bool foreground, Clock::time_point now = Clock::now()) {
    tick(foreground, now);
    pressed_at_ = accumulated_;
  }

  Clock::duration accumulated() const { return accumulated_; }
  std::optional<Clock::duration> pressed_at() const { return pressed_at_; }

 private:
  std::optional<Clock::time_point> previous_;
  bool was_foreground_ = false;
  Clock::duration accumulated_{0};
  std::optional<Clock::duration> pressed_at_;
};

}  // namespace qlm::fw
