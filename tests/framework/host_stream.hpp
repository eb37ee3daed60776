#pragma once
// A page's host stream read on a thread of its own, as the page's host script reads it.
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/json.hpp"

namespace qlm::test {

using fw::Json;

class HostStream {
 public:
  HostStream(int port, std::string token) : client_("127.0.0.1", port), token_(std::move(token)) {
    client_.set_read_timeout(30, 0);
    thread_ = std::thread([this] {
      client_.Get("/__qlm/host", {{"X-QLM-Token", token_}}, [this](const char* data, size_t len) {
        std::lock_guard lock(mutex_);
        buffer_.append(data, len);
        changed_.notify_all();
        return true;
      });
    });
  }
  ~HostStream() {
    client_.stop();  // the page goes away
    thread_.join();
  }
  // The payload of the `nth` frame of `event` (0: the first), waiting up to 10 s for it.
  std::optional<Json> frame(const std::string& event, int nth = 0) {
    std::unique_lock lock(mutex_);
    std::optional<Json> found;
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return (found = find(event, nth)).has_value(); });
    return found;
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (std::size_t at = 0; (at = buffer_.find("event: ", at)) != std::string::npos; at += 7)
      names.push_back(buffer_.substr(at + 7, buffer_.find('\n', at) - at - 7));
    return names;
  }

 private:
  std::optional<Json> find(const std::string& event, int nth) const {
    const std::string marker = "event: " + event + "\ndata: ";
    std::size_t at = 0;
    for (int seen = 0;; ++seen, at += marker.size()) {
      at = buffer_.find(marker, at);
      if (at == std::string::npos) return std::nullopt;
      const auto end = buffer_.find("\n\n", at);
      if (end == std::string::npos) return std::nullopt;
      if (seen == nth) return Json::parse(buffer_.substr(at + marker.size(), end - at - marker.size()));
    }
  }

  httplib::Client client_;
  std::string token_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string buffer_;
  std::thread thread_;
};

}  // namespace qlm::test
