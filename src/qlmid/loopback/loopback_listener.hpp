#pragma once
// A short-lived HTTP listener on 127.0.0.1 that waits for one browser callback, the shared wait
// state that ends it, and the slot through which a cancel or a newer flow of the same kind ends it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/loopback_socket.hpp"

namespace qlm::qlmid {

// Leaves Waiting once, by compare-and-set; whoever wins acts.
enum class WaitOutcome : std::uint8_t { Waiting = 0, Cancelled = 1, TimedOut = 2, Done = 3 };

class WaitState {
 public:
  [[nodiscard]] WaitOutcome load() const noexcept { return value_.load(); }
  // True when this call moved the state from Waiting to `to`.
  bool leave_waiting(WaitOutcome to) noexcept {
    WaitOutcome expected = WaitOutcome::Waiting;
    return value_.compare_exchange_strong(expected, to);
  }

 private:
  std::atomic<WaitOutcome> value_{WaitOutcome::Waiting};
};

// Owns the listening socket; closes it when destroyed.
class LoopbackListener {
 public:
  LoopbackListener(platform::SocketHandle fd, std::uint16_t port);
  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&&) = delete;
  ~LoopbackListener();

  [[nodiscard]] platform::SocketHandle fd() const noexcept { return fd_; }
  [[nodiscard]] std::uint16_t port() const noexcept { return port_; }
  [[nodiscard]] const std::shared_ptr<WaitState>& wait_state() const noexcept { return state_; }
  void close() noexcept;

 private:
  platform::SocketHandle fd_;
  std::uint16_t port_;
  std::shared_ptr<WaitState> state_ = std::make_shared<WaitState>();
};

// An IPv4 TCP socket on 127.0.0.1 with a port the system picks, close-on-exec, backlog 16.
// The failure is the operating system's message.
[[nodiscard]] std::expected<LoopbackListener, std::string> bind_loopback_listener();

// The next connection of a waiting listener, or why the wait ends: `finished` once it was
// cancelled, timed out or done, `broken` when the listening socket can no longer accept (the wait is
// then marked cancelled, so it cannot spin).
struct Accepted {
  enum class End { none, finished, broken };
  platform::SocketHandle fd = platform::kNoSocket;
  End end = End::none;
};
Accepted accept_next(LoopbackListener& listener);

// Connects to 127.0.0.1:port (1 s at most) and closes at once, so a blocked accept returns.
void wake_listener(std::uint16_t port) noexcept;

// Detached thread: sleeps the whole duration, then times the wait out and wakes the listener
// only if it still waits. False when the thread could not be started.
bool start_listener_timeout_thread(std::shared_ptr<WaitState> state, std::uint16_t port,
                                   std::chrono::milliseconds duration);

// Names the listener that currently waits for one kind of callback.
class ListenerSlot {
 public:
  // The listener named before, if any, is cancelled.
  void install(std::shared_ptr<WaitState> state, std::uint16_t port);
  // Empties the slot only if it still names the listener of this port.
  void release_if_own(std::uint16_t port);
  // Empties the slot and cancels the listener it named.
  void cancel_waiting();
  // For tests and diagnostics: the port of the listener named now.
  [[nodiscard]] std::optional<std::uint16_t> current_port() const;

 private:
  mutable std::mutex lock_;
  std::shared_ptr<WaitState> current_;
  std::uint16_t port_ = 0;
};

using Deadline = std::chrono::steady_clock::time_point;

// "200 OK" (with the page), "400 Bad Request" or "404 Not Found" (empty body). Sends nothing
// once the deadline has passed; afterwards drains what the peer still sends, briefly.
void write_http_page(platform::SocketHandle connection, std::string_view status, std::string_view body,
                     Deadline deadline);

// Sets the receive time-out of a socket to the time left until the deadline; false when none is
// left or the setting fails.
bool set_receive_deadline(platform::SocketHandle connection, Deadline deadline);

}  // namespace qlm::qlmid
