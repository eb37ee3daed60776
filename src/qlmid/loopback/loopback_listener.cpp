/*
 * Runs the life of a loopback wait: binding the socket, accepting, ending the wait from another
 * thread, and answering over HTTP. A blocked accept cannot see the shared state change, so whoever
 * moves it out of Waiting from outside also connects to the port, and accept_next checks the state
 * after each accept. ListenerSlot does this for a cancel or a newer wait, the timer thread for the
 * time-out.
 */
#include "platform/named_thread.hpp"
#include "qlmid/loopback/loopback_listener.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

namespace qlm::qlmid {

LoopbackListener::LoopbackListener(platform::SocketHandle fd, std::uint16_t port) : fd_(fd), port_(port) {}

// The state is shared with the source, so a timer or slot that already holds it still reaches the
// moved listener. The source gives up its handle, or its destructor would close the socket now
// owned here.
LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(other.fd_), port_(other.port_), state_(other.state_) {
  other.fd_ = platform::kNoSocket;
}

LoopbackListener::~LoopbackListener() { close(); }

void LoopbackListener::close() noexcept {
  platform::close_socket(fd_);
  fd_ = platform::kNoSocket;
}

[[nodiscard]] std::expected<LoopbackListener, std::string> bind_loopback_listener() {
  auto bound = platform::listen_on_loopback();
  if (!bound) return std::unexpected(bound.error());
  return LoopbackListener(bound->handle, bound->port);
}

void wake_listener(std::uint16_t port) noexcept { platform::wake_loopback_port(port); }

// The thread holds its own share of the state, which may thus outlive the listener. If the wait
// ended earlier, leave_waiting fails and no connection is made to a port that may by then belong
// to something else.
bool start_listener_timeout_thread(std::shared_ptr<WaitState> state, std::uint16_t port,
                                   std::chrono::milliseconds duration) {
  return platform::spawn_named_thread("loopback-wait", [state = std::move(state), port, duration] {
    std::this_thread::sleep_for(duration);
    if (state->leave_waiting(WaitOutcome::TimedOut)) wake_listener(port);
  });
}

// State and port change under one lock, so they belong to the same listener for every reader. The
// old port is kept aside for waking the old listener.
void ListenerSlot::install(std::shared_ptr<WaitState> state, std::uint16_t port) {
  std::lock_guard guard(lock_);
  auto previous = std::exchange(current_, std::move(state));
  auto previous_port = std::exchange(port_, port);
  if (previous && previous->leave_waiting(WaitOutcome::Cancelled)) wake_listener(previous_port);
}

// A finished wait cannot clear a newer one that has taken its place.
void ListenerSlot::release_if_own(std::uint16_t port) {
  std::lock_guard guard(lock_);
  if (current_ && port_ == port) current_.reset();
}

void ListenerSlot::cancel_waiting() {
  std::lock_guard guard(lock_);
  auto previous = std::exchange(current_, nullptr);
  if (previous && previous->leave_waiting(WaitOutcome::Cancelled)) wake_listener(port_);
}

std::optional<std::uint16_t> ListenerSlot::current_port() const {
  std::lock_guard guard(lock_);
  if (!current_) return std::nullopt;
  return port_;
}

// Call it before each receive: a socket time-out starts afresh with every call, so a peer sending
// single bytes could otherwise stretch the deadline.
bool set_receive_deadline(platform::SocketHandle connection, Deadline deadline) {
  return platform::set_socket_timeout(connection, platform::SocketWait::receive,
                                      deadline - std::chrono::steady_clock::now());
}

void write_http_page(platform::SocketHandle connection, std::string_view status, std::string_view body,
                     Deadline deadline) {
  std::string reply = "HTTP/1.1 ";
  reply += status;
  reply += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  reply += std::to_string(body.size());
  reply +=
      "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nContent-Security-Policy: default-src "
      "'none'; style-src 'unsafe-inline'\r\nConnection: close\r\n\r\n";
  reply += body;

  auto now = std::chrono::steady_clock::now();
  if (deadline <= now) return;
  if (platform::set_socket_timeout(connection, platform::SocketWait::send, deadline - now)) {
    std::size_t sent = 0;
    // A send may take just part of the reply, so the rest is offered again until all is out or a
    // send fails.
    while (sent < reply.size()) {
      auto n = platform::send_some(connection, reply.data() + sent, reply.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }
  platform::shutdown_sending(connection);

  // Closing a TCP socket with unread input can reset the connection and cost the peer the reply.
  // Reading on for up to 500 ms, or until 4,096 bytes or more have come, lets it arrive.
  auto drain_limit = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
  char buffer[1024];
  std::size_t drained = 0;
  while (drained <= 4095) {
    if (!set_receive_deadline(connection, drain_limit)) break;
    auto n = platform::receive_some(connection, buffer, sizeof buffer);
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
}

Accepted accept_next(LoopbackListener& listener) {
  const auto& state = *listener.wait_state();
  for (;;) {
    const platform::Connection next = platform::accept_connection(listener.fd());
    // Tested before the handle, because the connection just accepted may be the wake-up itself; it
    // is closed, not served.
    if (state.load() != WaitOutcome::Waiting) {
      platform::close_socket(next.handle);
      return {platform::kNoSocket, Accepted::End::finished};
    }
    if (next.handle != platform::kNoSocket) return {next.handle, Accepted::End::none};
    if (next.broken) {
      listener.wait_state()->leave_waiting(WaitOutcome::Cancelled);
      return {platform::kNoSocket, Accepted::End::broken};
    }
  }
}

}  // namespace qlm::qlmid
