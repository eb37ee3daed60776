#pragma once
// One request in flight and the bounded waits for each of its steps.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "platform/http/http_client.hpp"
#include "platform/windows/http/request_completion.hpp"
#include "platform/windows/http/winhttp_handles.hpp"

namespace qlm::platform::windows::winhttp {

using Clock = std::chrono::steady_clock;

// The time left of the exchange's limit, as the bound of the next step: the step's own limit,
// or less when the whole exchange must end sooner.
struct Deadline {
  std::optional<Clock::time_point> at;
  bool passed() const { return at && Clock::now() >= *at; }
  std::chrono::milliseconds bound(std::chrono::milliseconds step) const {
    auto limit = step;
    if (at) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*at - Clock::now());
      limit = std::min(limit, std::max(left, std::chrono::milliseconds(1)));
    }
    return std::min(limit, std::chrono::milliseconds(0x7FFFFFFF));
  }
};

// One request in flight: its handles, the deadline, and its shared completion.
struct Exchange {
  InternetHandle connection;
  std::shared_ptr<Completion> completion = std::make_shared<Completion>();
  Deadline deadline;
  std::chrono::milliseconds connect_timeout{};
  std::chrono::milliseconds read_timeout{};
  HttpResponse response;
  // The declared body length, and what of it has arrived: a body that ends short is cut off.
  std::optional<std::uint64_t> declared_length;
  std::uint64_t received = 0;
  bool secure = false;

  Exchange() = default;
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() { completion->close_request(); }

  HINTERNET request() const { return completion->request.load(); }

  // WinHTTP's own time-outs of the next step, as a first line; the wait below is the bound.
  void set_step_timeouts() const {
    HINTERNET h = request();
    if (h == nullptr) return;
    const int connect = static_cast<int>(deadline.bound(connect_timeout).count());
    const int read = static_cast<int>(deadline.bound(read_timeout).count());
    WinHttpSetTimeouts(h, connect, connect, read, read);
    DWORD head = static_cast<DWORD>(read);
    WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head, sizeof head);
  }

  void arm() {
    std::lock_guard held(completion->lock);
    completion->completed = false;
    completion->error = 0;
    completion->bytes = 0;
  }

  enum class Wait { done, timed_out, stopped };

  // Waits for the step WinHTTP was just given, at most `limit` (and the exchange's deadline),
  // asking `stop` every tenth of a second; a step that does not end in time is ended by closing
  // the request, and the exchange is over.
  Wait wait(std::chrono::milliseconds limit, const std::function<bool()>* stop) {
    const auto until = Clock::now() + deadline.bound(limit);
    std::unique_lock held(completion->lock);
    while (!completion->completed) {
      if (Clock::now() >= until) {
        held.unlock();
        completion->close_request();
        return Wait::timed_out;
      }
      if (stop != nullptr && *stop && (*stop)()) {
        held.unlock();
        completion->close_request();
        return Wait::stopped;
      }
      completion->done.wait_for(
          held, std::min<Clock::duration>(std::chrono::milliseconds(100), until - Clock::now()));
    }
    return Wait::done;
  }

  DWORD step_error() {
    std::lock_guard held(completion->lock);
    return completion->error;
  }
};

// The failure of a step that did not end well (`kind`: Network before the reply head, BodyRead
// after it): a time-out says where the request had come.
std::unexpected<HttpError> step_failure(Exchange& exchange, Exchange::Wait waited, HttpFailureKind kind);

}  // namespace qlm::platform::windows::winhttp
