#pragma once
// Sends raw bytes to a loopback port and reads what comes back until the server closes. Winsock
// and BSD sockets differ only in names here.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/loopback_socket.hpp"

namespace qlm::qlmid::testing {

#ifdef _WIN32
using RawSocket = SOCKET;
inline constexpr RawSocket kNoRawSocket = INVALID_SOCKET;
inline void close_raw(RawSocket s) { ::closesocket(s); }
inline void end_sending(RawSocket s) { ::shutdown(s, SD_SEND); }
inline void set_receive_limit(RawSocket s, int seconds) {
  const DWORD ms = static_cast<DWORD>(seconds) * 1000;
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}
inline int send_flags() { return 0; }
inline RawSocket new_raw_socket() {
  static const bool ready = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready ? ::socket(AF_INET, SOCK_STREAM, 0) : INVALID_SOCKET;
}
#else
using RawSocket = int;
inline constexpr RawSocket kNoRawSocket = -1;
inline void close_raw(RawSocket s) { ::close(s); }
inline void end_sending(RawSocket s) { ::shutdown(s, SHUT_WR); }
inline void set_receive_limit(RawSocket s, int seconds) {
  timeval tv{seconds, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}
inline int send_flags() { return MSG_NOSIGNAL; }
inline RawSocket new_raw_socket() { return ::socket(AF_INET, SOCK_STREAM, 0); }
#endif

// The IPv4 address (host order) a socket of the launcher is bound to, or 0.
inline std::uint32_t bound_address(platform::SocketHandle socket) {
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(static_cast<RawSocket>(socket), reinterpret_cast<sockaddr*>(&bound), &length) != 0)
    return 0;
  return ntohl(bound.sin_addr.s_addr);
}

inline std::string raw_exchange(std::uint16_t port, std::string_view request, bool close_after_send = false) {
  const RawSocket fd = new_raw_socket();
  if (fd == kNoRawSocket) return "<no connection>";
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close_raw(fd);
    return "<no connection>";
  }
  set_receive_limit(fd, 10);
  std::size_t sent = 0;
  while (sent < request.size()) {
    auto n = ::send(fd, request.data() + sent, static_cast<int>(request.size() - sent), send_flags());
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  if (close_after_send) {
    close_raw(fd);
    return {};
  }
  end_sending(fd);
  std::string reply;
  char buffer[4096];
  for (;;) {
    auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  close_raw(fd);
  return reply;
}

// A connection that sends the start of a request and then nothing more, held until destroyed.
class StalledPeer {
 public:
  StalledPeer(std::uint16_t port, std::string_view start) : fd_(new_raw_socket()) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ != kNoRawSocket &&
                 ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::send(fd_, start.data(), static_cast<int>(start.size()), send_flags()) ==
                     static_cast<decltype(::send(fd_, start.data(), 0, 0))>(start.size());
  }
  ~StalledPeer() {
    if (fd_ != kNoRawSocket) close_raw(fd_);
  }
  StalledPeer(const StalledPeer&) = delete;
  StalledPeer& operator=(const StalledPeer&) = delete;
  bool connected() const { return connected_; }

 private:
  RawSocket fd_;
  bool connected_ = false;
};

inline std::string form_post(std::string_view target, std::string_view body,
                             std::string_view content_type = "application/x-www-form-urlencoded",
                             std::string_view extra_headers = {}) {
  std::string request = "POST " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!content_type.empty()) request += "Content-Type: " + std::string(content_type) + "\r\n";
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += extra_headers;
  request += "\r\n";
  request += body;
  return request;
}

inline std::string status_line(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

}  // namespace qlm::qlmid::testing
