#include "platform/loopback_socket.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

// Winsock is started once for the process and stays up until it ends.
bool winsock_ready() {
  static const bool ready = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

std::string os_error(std::string_view step) {
  return std::string(step) + ": " + windows::error_text(WSAGetLastError());
}

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

SOCKET socket_of(SocketHandle handle) { return static_cast<SOCKET>(handle); }

SOCKET new_socket() {
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                    WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

}  // namespace

[[nodiscard]] std::expected<LoopbackSocket, std::string> listen_on_loopback(std::uint16_t port, int backlog) {
  if (!winsock_ready()) return std::unexpected(os_error("WSAStartup"));
  const SOCKET s = new_socket();
  if (s == INVALID_SOCKET) return std::unexpected(os_error("socket"));
  auto fail = [s](std::string_view step) {
    auto failure = os_error(step);
    closesocket(s);
    return std::unexpected(failure);
  };
  // Windows lets a socket with SO_REUSEADDR take over a bound port unless the first socket
  // binds exclusively.
  BOOL exclusive = TRUE;
  if (setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                 sizeof exclusive) != 0)
    return fail("setsockopt");
  sockaddr_in address = loopback_address(port);
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return fail("bind");
  if (listen(s, backlog) != 0) return fail("listen");
  sockaddr_in bound{};
  int length = sizeof bound;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return fail("getsockname");
  return LoopbackSocket{static_cast<SocketHandle>(s), ntohs(bound.sin_port)};
}

Connection accept_connection(SocketHandle listener) {
  const SOCKET s = accept(socket_of(listener), nullptr, nullptr);
  if (s != INVALID_SOCKET) {
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return {static_cast<SocketHandle>(s), false};
  }
  const int err = WSAGetLastError();
  return {kNoSocket, err == WSAENOTSOCK || err == WSAEINVAL || err == WSANOTINITIALISED || err == WSAEINTR};
}

void close_socket(SocketHandle socket) noexcept {
  if (socket != kNoSocket) closesocket(socket_of(socket));
}

void wake_loopback_port(std::uint16_t port) noexcept {
  if (!winsock_ready()) return;
  const SOCKET s = new_socket();
  if (s == INVALID_SOCKET) return;
  u_long nonblocking = 1;
  ioctlsocket(s, FIONBIO, &nonblocking);
  sockaddr_in address = loopback_address(port);
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      WSAGetLastError() == WSAEWOULDBLOCK) {
    WSAPOLLFD p{s, POLLOUT, 0};
    (void)WSAPoll(&p, 1, 1000);
  }
  closesocket(s);
}

bool set_socket_timeout(SocketHandle socket, SocketWait which, std::chrono::nanoseconds left) {
  if (left <= std::chrono::nanoseconds::zero()) return false;
  // Whole milliseconds, at least one: 0 would mean no limit.
  const auto ms = std::max<long long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
  const DWORD value = static_cast<DWORD>(std::min<long long>(ms, 0x7FFFFFFF));
  const int option = which == SocketWait::receive ? SO_RCVTIMEO : SO_SNDTIMEO;
  return setsockopt(socket_of(socket), SOL_SOCKET, option, reinterpret_cast<const char*>(&value),
                    sizeof value) == 0;
}

std::ptrdiff_t receive_some(SocketHandle socket, char* buffer, std::size_t size) {
  const int n = recv(socket_of(socket), buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

std::ptrdiff_t send_some(SocketHandle socket, const char* data, std::size_t size) {
  const int n = send(socket_of(socket), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

bool receive_timed_out() noexcept { return WSAGetLastError() == WSAETIMEDOUT; }

std::ptrdiff_t receive_now(SocketHandle socket, char& byte) {
  WSAPOLLFD p{socket_of(socket), POLLRDNORM, 0};
  if (WSAPoll(&p, 1, 0) <= 0) return -1;
  return receive_some(socket, &byte, 1);
}

bool peer_has_ended(SocketHandle socket) {
  WSAPOLLFD p{socket_of(socket), POLLRDNORM, 0};
  const int ready = WSAPoll(&p, 1, 0);
  if (ready < 0) return true;
  if (ready == 0) return false;
  if ((p.revents & (POLLERR | POLLNVAL)) != 0) return true;
  char byte = 0;
  const int n = recv(socket_of(socket), &byte, 1, MSG_PEEK);
  if (n > 0) return false;
  if (n == 0) return true;
  return WSAGetLastError() != WSAEWOULDBLOCK;
}

void shutdown_sending(SocketHandle socket) noexcept { (void)shutdown(socket_of(socket), SD_SEND); }

}  // namespace qlm::platform
