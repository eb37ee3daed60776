#include "framework/headless/event_streams.hpp"

#include <algorithm>
#include <chrono>

namespace qlm::fw::headless {
namespace {

// An event stream whose page stops reading is dropped once this much waits for it.
constexpr std::size_t kMaxQueuedFrames = 1000;
constexpr std::size_t kMaxQueuedBytes = 4 * 1024 * 1024;
// An idle event stream gets a comment this often; between frames its reader is looked at in
// slices this long, so a page that closed ends its stream at once, not at the next write.
constexpr auto kKeepAliveEvery = std::chrono::seconds(10);
constexpr auto kReaderCheckEvery = std::chrono::milliseconds(200);

// Waits until the stream has a frame to write, is closed, its reader has gone or the keep-alive
// is due. False when the stream is to end.
template <typename Subscriber>
bool wait_for_frame_while_read(Subscriber& sub, std::unique_lock<std::mutex>& lock, httplib::DataSink& sink) {
  const auto keep_alive_at = std::chrono::steady_clock::now() + kKeepAliveEvery;
  while (sub.frames.empty() && !sub.closed) {
    const auto left = keep_alive_at - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    if (sub.cv.wait_for(lock, std::min<std::chrono::steady_clock::duration>(left, kReaderCheckEvery),
                        [&] { return sub.closed || !sub.frames.empty(); }))
      break;
    lock.unlock();
    const bool read = !sink.is_writable || sink.is_writable();
    lock.lock();
    if (!read) return false;
  }
  return !sub.closed;
}

}  // namespace

std::string sse_frame(std::string_view event, const Json& payload) {
  std::string frame = "event: ";
  frame += event;
  frame += "\ndata: ";
  frame += payload.dump();
  frame += "\n\n";
  return frame;
}

void EventStreams::serve(httplib::Response& res, bool host, std::deque<std::string> first,
                         std::function<void()> page_connection_changed, const std::atomic<bool>& closing) {
  auto sub = std::make_shared<Subscriber>();
  sub->host = host;
  sub->frames = std::move(first);
  for (const auto& f : sub->frames) sub->queued_bytes += f.size();
  {
    std::lock_guard lock(mutex_);
    if (stopped_) {
      res.status = 503;
      return;
    }
    // Each stream holds a connection of the listener: past the bound the oldest of its kind ends
    // (the page the player looks at now is the newest), so pages opened again and again never take
    // every connection.
    const auto same_kind = [&](const std::shared_ptr<Subscriber>& s) { return s->host == host; };
    if (static_cast<std::size_t>(std::ranges::count_if(subscribers_, same_kind)) >= kMaxStreams) {
      const auto oldest = std::ranges::find_if(subscribers_, same_kind);
      {
        std::lock_guard slock((*oldest)->mutex);
        (*oldest)->closed = true;
        (*oldest)->cv.notify_all();
      }
      subscribers_.erase(oldest);
    }
    subscribers_.push_back(sub);
  }
  if (host) ++host_streams_;
  if (!host && page_streams_.fetch_add(1) == 0) page_connection_changed();
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [sub](std::size_t, httplib::DataSink& sink) {
        std::unique_lock lock(sub->mutex);
        if (!wait_for_frame_while_read(*sub, lock, sink)) return false;
        if (sub->frames.empty()) {
          lock.unlock();
          return sink.write(": keep-alive\n\n", 14);  // a closed page shows up as a failed write
        }
        std::string frame = std::move(sub->frames.front());
        sub->frames.pop_front();
        sub->queued_bytes -= frame.size();
        lock.unlock();
        return sink.write(frame.data(), frame.size());
      },
      [this, sub, changed = std::move(page_connection_changed), &closing](bool) {
        {
          std::lock_guard lock(mutex_);
          std::erase(subscribers_, sub);
        }
        if (sub->host) --host_streams_;
        if (!sub->host && page_streams_.fetch_sub(1) == 1 && !closing) changed();
      });
}

EventStreams::Pushed EventStreams::push(const std::string& frame, bool host) {
  Pushed pushed;
  std::lock_guard lock(mutex_);
  std::erase_if(subscribers_, [&](const std::shared_ptr<Subscriber>& s) {
    if (s->host != host) return false;
    std::lock_guard slock(s->mutex);
    s->frames.push_back(frame);
    s->queued_bytes += frame.size();
    const bool over = s->frames.size() > kMaxQueuedFrames || s->queued_bytes > kMaxQueuedBytes;
    if (over) {
      // Its page stopped reading: end the stream rather than hold its events without bound.
      s->closed = true;
      s->frames.clear();
      s->queued_bytes = 0;
      ++pushed.dropped;
    } else {
      ++pushed.reached;
    }
    s->cv.notify_all();
    return over;
  });
  return pushed;
}

bool EventStreams::stop() {
  std::lock_guard lock(mutex_);
  if (stopped_) return false;
  stopped_ = true;
  for (auto& s : subscribers_) {
    std::lock_guard slock(s->mutex);
    s->closed = true;
    s->cv.notify_all();
  }
  subscribers_.clear();
  return true;
}

}  // namespace qlm::fw::headless
