#include "qlmid/loopback/loopback_listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

namespace qlm::qlmid {
namespace {

std::string os_error(std::string_view step) {
  return std::string(step) + ": " + std::system_category().message(errno);
}

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool set_timeout(int fd, int option, std::chrono::nanoseconds left) {
  if (left <= std::chrono::nanoseconds::zero()) return false;
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
  if (micros == 0) micros = 1;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(micros / 1'000'000);
  tv.tv_usec = static_cast<suseconds_t>(micros % 1'000'000);
  return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

}  // namespace

LoopbackListener::LoopbackListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(other.fd_), port_(other.port_), state_(other.state_) {
  other.fd_ = -1;
}

LoopbackListener::~LoopbackListener() { close(); }

void LoopbackListener::close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<LoopbackListener, std::string> bind_loopback_listener() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return std::unexpected(os_error("socket"));
  // Linux binds exclusively unless SO_REUSEADDR/SO_REUSEPORT is set, and neither is.
  sockaddr_in address = loopback_address(0);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    auto failure = os_error("bind");
    ::close(fd);
    return std::unexpected(failure);
  }
  if (::listen(fd, 16) != 0) {
    auto failure = os_error("listen");
    ::close(fd);
    return std::unexpected(failure);
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    auto failure = os_error("getsockname");
    ::close(fd);
    return std::unexpected(failure);
  }
  std::uint16_t port = 0;
  if (bound.ss_family == AF_INET)
    port = ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
  else if (bound.ss_family == AF_INET6)
    port = ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
  return LoopbackListener(fd, port);
}

void wake_listener(std::uint16_t port) noexcept {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) return;
  sockaddr_in address = loopback_address(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    (void)::poll(&p, 1, 1000);
  }
  ::close(fd);
}

bool start_listener_timeout_thread(std::shared_ptr<WaitState> state, std::uint16_t port,
                                   std::chrono::milliseconds duration) {
  try {
    std::thread([state = std::move(state), port, duration] {
      std::this_thread::sleep_for(duration);
      if (state->leave_waiting(WaitOutcome::TimedOut)) wake_listener(port);
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void ListenerSlot::install(std::shared_ptr<WaitState> state, std::uint16_t port) {
  std::lock_guard guard(lock_);
  auto previous = std::exchange(current_, std::move(state));
  auto previous_port = std::exchange(port_, port);
  if (previous && previous->leave_waiting(WaitOutcome::Cancelled)) wake_listener(previous_port);
}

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

bool set_receive_deadline(int connection, Deadline deadline) {
  return set_timeout(connection, SO_RCVTIMEO, deadline - std::chrono::steady_clock::now());
}

void write_http_page(int connection, std::string_view status, std::string_view body, Deadline deadline) {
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
  if (set_timeout(connection, SO_SNDTIMEO, deadline - now)) {
    std::size_t sent = 0;
    while (sent < reply.size()) {
      auto n = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }
  (void)::shutdown(connection, SHUT_WR);

  auto drain_limit = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
  char buffer[1024];
  std::size_t drained = 0;
  while (drained <= 4095) {
    if (!set_receive_deadline(connection, drain_limit)) break;
    auto n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
}

Accepted accept_next(LoopbackListener& listener) {
  const auto& state = *listener.wait_state();
  for (;;) {
    int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (state.load() == WaitOutcome::Cancelled || state.load() == WaitOutcome::TimedOut) {
      if (fd >= 0) ::close(fd);
      return {-1, Accepted::End::finished};
    }
    if (fd >= 0) return {fd, Accepted::End::none};
    if (errno == EBADF || errno == EINVAL || errno == ENOTSOCK) {
      listener.wait_state()->leave_waiting(WaitOutcome::Cancelled);
      return {-1, Accepted::End::broken};
    }
  }
}

}  // namespace qlm::qlmid
