#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace qlm::fakes {

class OpenConnections;

// One request as the fake received it.
struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // as sent, query included
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (ASCII case-insensitive), if any.
  [[nodiscard]] std::optional<std::string> header(const std::string& name) const;
};

// What the fake answers.
struct FakeReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string content_type = "application/json";
  // Sent in chunks without a Content-Length.
  bool chunked = false;
  // Waits this long before answering (timeouts, interleavings).
  std::chrono::milliseconds delay{0};
  // With `chunked`: waits this long after the first half of the body.
  std::chrono::milliseconds stall_mid_body{0};
  // With `chunked`: the connection is dropped after the first half of the body (a transport
  // failure after the request may have been served).
  bool cut_mid_body = false;
  // A body produced piece by piece (large files) instead of `body`: `length` is sent as the
  // Content-Length, and `produce(offset, out, size)` fills the next piece of at most `size`
  // bytes, answering how many it wrote; 0 drops the connection right there. With `chunked`, no
  // length is declared and a 0 ends the body.
  struct Stream {
    std::uint64_t length = 0;
    std::function<std::size_t(std::uint64_t offset, char* out, std::size_t size)> produce;
  };
  std::optional<Stream> stream;

  static FakeReply json(int status, std::string body);
  // A reply whose connection breaks off half-way: the client sees a transport failure.
  static FakeReply broken(std::string body = R"({"payment_id":"x"})");
};

using FakeHandler = std::function<FakeReply(const RecordedRequest&)>;

// A small HTTP service on 127.0.0.1 (HTTPS with the test authority's server certificate by
// default). Replies come from a per-route queue of scripted replies first, then from the
// route's handler, else 404. Every request is recorded.
class FakeService {
 public:
  enum class Scheme { Https, Http };

  // A connection idle for `keep_alive` after an answer (or after its handshake, before its first
  // request) is closed. A stopping service ends its TLS connections itself; a plain one cannot,
  // so its stop waits out the time of an idle connection.
  explicit FakeService(Scheme scheme = Scheme::Https,
                       std::optional<std::chrono::seconds> keep_alive = std::nullopt);
  virtual ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // "https://127.0.0.1:PORT" (or http), without trailing "/".
  [[nodiscard]] std::string base_url() const;
  [[nodiscard]] std::uint16_t port() const noexcept { return port_; }

  void on(const std::string& method, const std::string& path, FakeHandler handler);
  // A handler for every path that starts with the prefix and has no route of its own.
  void on_prefix(const std::string& method, const std::string& prefix, FakeHandler handler);
  // Queues replies used (in order) before the route's handler.
  void script(const std::string& method, const std::string& path, FakeReply reply);

  [[nodiscard]] std::vector<RecordedRequest> requests() const;
  [[nodiscard]] std::vector<RecordedRequest> requests_to(const std::string& method,
                                                         const std::string& path) const;
  [[nodiscard]] std::size_t count(const std::string& method, const std::string& path) const;
  void clear_requests();

  // Stops serving and waits for the listener; idempotent. Subclasses whose handlers use their
  // own members call it first in their destructor.
  void stop();

 private:
  FakeReply dispatch(const RecordedRequest& request);

  using Route = std::pair<std::string, std::string>;
  // Before the server: its sessions are all freed before this goes.
  std::unique_ptr<OpenConnections> connections_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  Scheme scheme_;
  mutable std::mutex mutex_;
  std::map<Route, FakeHandler> handlers_;
  std::vector<std::pair<Route, FakeHandler>> prefix_handlers_;
  std::map<Route, std::deque<FakeReply>> scripted_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace qlm::fakes
