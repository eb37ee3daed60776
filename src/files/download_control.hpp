#pragma once
// What the caller of a download steers while it runs: a speed limit and a stop flag, read by the
// engine at every step (the caller may change either at any time), and the throttle that keeps a
// request's average rate under the limit.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace qlm::files {

struct DownloadControl {
  std::atomic<std::uint64_t> speed_limit{0};  // bytes per second; 0 is no limit
  std::atomic<bool> stop{false};
};

// One request's bytes written so far and its start.
struct TransferCounter {
  std::uint64_t bytes = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

inline constexpr std::chrono::milliseconds kLongestThrottleSleep{500};

// Adds the bytes to the counter and, when the transfer is ahead of the limit, sleeps the
// difference (never more than 500 ms in one call, so a stop is seen soon).
void throttle_transfer(TransferCounter& counter, std::uint64_t bytes, const DownloadControl& control);

}  // namespace qlm::files
