/*
 * Turns running byte totals into per-second rates: record compares new totals with the last
 * accepted point and appends to a bounded ring, which copy and newest_net read under the same
 * mutex.
 */
#include "downloads/speed_graph.hpp"

#include <algorithm>

namespace qlm::downloads {
namespace {

// Requires a nonzero ms; record calls it only after a whole second, so it gets at least 1000.
std::uint64_t rate(std::uint64_t now, std::uint64_t before, std::uint64_t ms) {
  const std::uint64_t grown = now > before ? now - before : 0;  // a total that went down is no growth
  // Caps the product at the largest 64-bit value instead of letting it wrap.
  const std::uint64_t scaled = grown > UINT64_MAX / 1000 ? UINT64_MAX : grown * 1000;
  return scaled / ms;
}

}  // namespace

void SpeedGraph::record(Instant now, std::uint64_t network_total, std::uint64_t disk_total) {
  std::lock_guard lock(mutex_);
  // The first totals only set the starting point, since a rate needs two.
  if (!last_) {
    last_ = Point{now, network_total, disk_total};
    return;
  }
  const auto elapsed = std::max(now - last_->at, Instant::duration::zero());
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  if (whole.count() < 1) return;
  const auto ms =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  const RateSample sample{rate(network_total, last_->network, ms), rate(disk_total, last_->disk, ms)};
  // A gap of 2500 ms with 5000 new bytes gives 5000 * 1000 / 2500 = 2000 per second, appended
  // twice.
  const auto repeats = std::min<std::uint64_t>(static_cast<std::uint64_t>(whole.count()), kGraphSamples);
  for (std::uint64_t i = 0; i < repeats; ++i) {
    if (samples_.size() == kGraphSamples) samples_.pop_front();
    samples_.push_back(sample);
  }
  last_ = Point{now, network_total, disk_total};
}

DownloadGraph SpeedGraph::copy() const {
  std::lock_guard lock(mutex_);
  DownloadGraph graph;
  graph.samples.assign(samples_.begin(), samples_.end());
  if (!samples_.empty()) {
    graph.net = samples_.back().net;
    graph.disk = samples_.back().disk;
  }
  for (const auto& s : samples_) graph.peak_net = std::max(graph.peak_net, s.net);
  return graph;
}

std::uint64_t SpeedGraph::newest_net() const {
  std::lock_guard lock(mutex_);
  return samples_.empty() ? 0 : samples_.back().net;
}

}  // namespace qlm::downloads
