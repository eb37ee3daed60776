/*
 * Holds a request's average rate under the limit by sleeping whenever its bytes are ahead of
 * schedule.
 */
#include "files/download_control.hpp"

#include <thread>

namespace qlm::files {

void throttle_transfer(TransferCounter& counter, std::uint64_t bytes, const DownloadControl& control) {
  counter.bytes += bytes;
  const std::uint64_t limit = control.speed_limit.load(std::memory_order_relaxed);
  if (limit == 0) return;
  using Seconds = std::chrono::duration<double>;
  // At a limit of 2000 bytes per second, 6000 bytes are due after 3 s; at 2.8 s the call sleeps
  // 0.2 s.
  const Seconds due(static_cast<double>(counter.bytes) / static_cast<double>(limit));
  const Seconds elapsed = std::chrono::steady_clock::now() - counter.start;
  if (elapsed >= due) return;
  const Seconds wait = std::min<Seconds>(due - elapsed, kLongestThrottleSleep);
  std::this_thread::sleep_for(wait);
}

}  // namespace qlm::files
