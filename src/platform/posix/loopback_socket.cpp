/*
 * Opens and drives TCP sockets on the IPv4 loopback address through plain handles.
 * listen_on_loopback yields a listener with its real port, accept_connection takes connections
 * from it, and the timeout, receive and send calls then work on those. Handles don't close
 * themselves, so the holder passes each to close_socket. Once set up, failures stay in errno: ask
 * receive_timed_out on the same thread, directly after the failed receive.
 */
#include "platform/loopback_socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qlm::platform {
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

int fd_of(SocketHandle socket) { return static_cast<int>(socket); }

}  // namespace

[[nodiscard]] std::expected<LoopbackSocket, std::string> listen_on_loopback(std::uint16_t port, int backlog) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return std::unexpected(os_error("socket"));
  sockaddr_in address = loopback_address(port);
  auto fail = [fd](std::string_view step) {
    // The text is built before the close, which may overwrite errno.
    auto failure = os_error(step);
    ::close(fd);
    return std::unexpected(failure);
  };
  // A fixed port is taken again right after the last run, whose closed connections still wait
  // on it; on Linux SO_REUSEADDR never lets a second socket listen on a port another listens on.
  // Without it (and without SO_REUSEPORT) the bind is exclusive.
  const int reuse = 1;
  if (port != 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0)
    return fail("setsockopt");
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return fail("bind");
  if (::listen(fd, backlog) != 0) return fail("listen");
  // With port 0 the kernel picks a free port at bind, so the real number is read back from the
  // socket.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return fail("getsockname");
  std::uint16_t bound_port = 0;
  if (bound.ss_family == AF_INET)
    bound_port = ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
  else if (bound.ss_family == AF_INET6)
    bound_port = ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
  return LoopbackSocket{fd, bound_port};
}

Connection accept_connection(SocketHandle listener) {
  const int fd = ::accept4(fd_of(listener), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) return {fd, false};
  // The flag is true when the listener itself is closed or shut down, so accepting again can't
  // succeed; after EINTR or ECONNABORTED it is false.
  return {kNoSocket, errno == EBADF || errno == EINVAL || errno == ENOTSOCK};
}

void close_socket(SocketHandle socket) noexcept {
  if (socket != kNoSocket) ::close(fd_of(socket));
}

// A throwaway connection makes a thread blocked in accept on this port return; the wait for it is
// at most a second.
void wake_loopback_port(std::uint16_t port) noexcept {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) return;
  sockaddr_in address = loopback_address(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    (void)::poll(&p, 1, 1000);
  }
  ::close(fd);
}

bool set_socket_timeout(SocketHandle socket, SocketWait which, std::chrono::nanoseconds left) {
  // A zero timeval means "wait forever" to the kernel, so spent time is reported as false and a
  // rest under one microsecond becomes 1.
  if (left <= std::chrono::nanoseconds::zero()) return false;
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
  if (micros == 0) micros = 1;
  timeval tv{};
  // 1'500'000'000 ns gives 1 s and 500'000 us.
  tv.tv_sec = static_cast<time_t>(micros / 1'000'000);
  tv.tv_usec = static_cast<suseconds_t>(micros % 1'000'000);
  const int option = which == SocketWait::receive ? SO_RCVTIMEO : SO_SNDTIMEO;
  return ::setsockopt(fd_of(socket), SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

std::ptrdiff_t receive_some(SocketHandle socket, char* buffer, std::size_t size) {
  return ::recv(fd_of(socket), buffer, size, 0);
}

std::ptrdiff_t send_some(SocketHandle socket, const char* data, std::size_t size) {
  // Without MSG_NOSIGNAL, a peer that has gone would raise SIGPIPE. Fewer bytes than asked may be
  // sent.
  return ::send(fd_of(socket), data, size, MSG_NOSIGNAL);
}

bool receive_timed_out() noexcept { return errno == EAGAIN || errno == EWOULDBLOCK; }

std::ptrdiff_t receive_now(SocketHandle socket, char& byte) {
  return ::recv(fd_of(socket), &byte, 1, MSG_DONTWAIT);
}

bool peer_has_ended(SocketHandle socket) {
  char byte = 0;
  // Peeking leaves the byte for the next real receive. Unread data counts as not ended, even if
  // the peer has closed since.
  const auto n = ::recv(fd_of(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0) return false;
  if (n == 0) return true;
  return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

void shutdown_sending(SocketHandle socket) noexcept { (void)::shutdown(fd_of(socket), SHUT_WR); }

}  // namespace qlm::platform
