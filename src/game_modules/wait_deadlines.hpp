#pragma once
// The waits a service asked for after "too many requests" (the social rate-limit groups, the
// in-game-name cool-downs): a deadline per key on the monotonic clock, read as the whole seconds
// left. Not locked: its owner guards it with the lock of its own record.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

namespace qlm::game_modules {

template <class Key>
class WaitDeadlines {
 public:
  using Clock = std::chrono::steady_clock;

  // Replaces any earlier deadline of the key, an earlier one too.
  void start(const Key& key, Clock::time_point now, std::uint64_t seconds) {
    deadlines_.insert_or_assign(key, now + std::chrono::seconds(seconds));
  }
  // The whole seconds left of a running wait, any fraction dropped but at least 1; a wait that has
  // passed is removed and gives none.
  std::optional<std::uint64_t> left(const Key& key, Clock::time_point now) {
    const auto found = deadlines_.find(key);
    if (found == deadlines_.end()) return std::nullopt;
    if (found->second <= now) {
      deadlines_.erase(found);
      return std::nullopt;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(found->second - now).count();
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(seconds), 1);
  }
  void clear() { deadlines_.clear(); }

 private:
  std::map<Key, Clock::time_point> deadlines_;
};

}  // namespace qlm::game_modules
