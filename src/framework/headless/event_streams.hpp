#pragma once
// A window's event streams: the pages that read its events or its host stream, each with the
// frames still to be written to it.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <httplib.h>

#include "framework/json.hpp"

namespace qlm::fw::headless {

// One frame of an event stream.
std::string sse_frame(std::string_view event, const Json& payload);

class EventStreams {
 public:
  // Streams of each kind served at once; a further one ends the oldest.
  static constexpr std::size_t kMaxStreams = 8;

  // Answers `res` with a stream of that kind (`host`: the host stream, else the window's events),
  // starting with `first` (503 once stopped). `page_connection_changed` is told when the first
  // events stream starts and when the last one ends (that not while `closing`).
  void serve(httplib::Response& res, bool host, std::deque<std::string> first,
             std::function<void()> page_connection_changed, const std::atomic<bool>& closing);
  struct Pushed {
    std::size_t reached = 0;
    std::size_t dropped = 0;  // streams ended because their page stopped reading
  };
  Pushed push(const std::string& frame, bool host);
  // Ends every stream and takes no more; false when that was done already.
  bool stop();

  int page_streams() const { return page_streams_.load(); }
  int host_streams() const { return host_streams_.load(); }

 private:
  struct Subscriber {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::string> frames;
    std::size_t queued_bytes = 0;
    bool closed = false;
    bool host = false;  // reads the host stream, not the window's events
  };

  std::mutex mutex_;
  std::vector<std::shared_ptr<Subscriber>> subscribers_;
  bool stopped_ = false;
  std::atomic<int> page_streams_{0};
  std::atomic<int> host_streams_{0};
};

}  // namespace qlm::fw::headless
