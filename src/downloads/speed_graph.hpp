#pragma once
// The per-second speed graph of all download items together: a ring of at most 60 samples of
// network and disk bytes per second, fed with the items' running byte totals.
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "app/record_codec.hpp"

namespace qlm::downloads {

inline constexpr std::size_t kGraphSamples = 60;

struct RateSample {
  std::uint64_t net = 0;
  std::uint64_t disk = 0;
  friend bool operator==(const RateSample&, const RateSample&) = default;
};

struct DownloadGraph {
  std::vector<RateSample> samples;  // oldest first
  std::uint64_t net = 0;            // the newest sample's rates
  std::uint64_t disk = 0;
  std::uint64_t peak_net = 0;
};

class SpeedGraph {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  // Records the totals at an instant. Less than a whole second after the last point does
  // nothing (the next recording measures from that point); otherwise the average rate of the gap
  // is appended once per whole second of it (at most 60 times).
  void record(Instant now, std::uint64_t network_total, std::uint64_t disk_total);
  DownloadGraph copy() const;
  // The newest network rate, 0 without samples.
  std::uint64_t newest_net() const;

 private:
  struct Point {
    Instant at;
    std::uint64_t network = 0;
    std::uint64_t disk = 0;
  };
  mutable std::mutex mutex_;
  std::deque<RateSample> samples_;
  std::optional<Point> last_;
};

}  // namespace qlm::downloads

template <>
struct qlm::app::RecordForm<qlm::downloads::RateSample> {
  using T = qlm::downloads::RateSample;
  static constexpr std::string_view name = "RateSample";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{field("net", &T::net), field("disk", &T::disk)};
};

template <>
struct qlm::app::RecordForm<qlm::downloads::DownloadGraph> {
  using T = qlm::downloads::DownloadGraph;
  static constexpr std::string_view name = "DownloadGraph";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{field("samples", &T::samples), field("net", &T::net),
                                            field("disk", &T::disk), field("peakNet", &T::peak_net)};
};
