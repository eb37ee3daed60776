#pragma once
// Plain TCP sockets on 127.0.0.1 for the launcher's own listeners (the sign-in and captcha
// receivers, the headless host's windows). A socket is the system's handle as a number: a descriptor on
// Linux, a SOCKET on Windows; kNoSocket is none. No socket is inherited by a started program.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace qlm::platform {

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

struct LoopbackSocket {
  SocketHandle handle = kNoSocket;
  std::uint16_t port = 0;
};

// An IPv4 listener on 127.0.0.1 on `port` (0: one the system picks), bound so that no other
// socket can share its port. The failure is the system's message.
[[nodiscard]] std::expected<LoopbackSocket, std::string> listen_on_loopback(std::uint16_t port = 0,
                                                                            int backlog = 16);

// Blocks for the next connection. `broken` when the listener can no longer accept at all; a
// connection that failed on its way in is neither (the caller accepts again).
struct Connection {
  SocketHandle handle = kNoSocket;
  bool broken = false;
};
Connection accept_connection(SocketHandle listener);

void close_socket(SocketHandle socket) noexcept;

// Connects to 127.0.0.1:port (1 s at most) and closes at once, so a blocked accept returns.
void wake_loopback_port(std::uint16_t port) noexcept;

enum class SocketWait { receive, send };
// Sets how long a receive or send may wait; false when nothing is left or the setting fails.
bool set_socket_timeout(SocketHandle socket, SocketWait which, std::chrono::nanoseconds left);

// Bytes moved (a receive of 0: the peer has ended its side); -1 on a failure or the time-out.
// A send to a peer that went away fails; it never raises a signal.
std::ptrdiff_t receive_some(SocketHandle socket, char* buffer, std::size_t size);
std::ptrdiff_t send_some(SocketHandle socket, const char* data, std::size_t size);
// Whether the last receive of this thread that failed only ran out of its time.
bool receive_timed_out() noexcept;
// Receives at most one byte without waiting: 0 when the peer has ended its side.
std::ptrdiff_t receive_now(SocketHandle socket, char& byte);
// Whether the peer has ended its side or the connection broke, asked without waiting and
// without taking any byte it sent: a stream's reader that went away is noticed between writes.
bool peer_has_ended(SocketHandle socket);
void shutdown_sending(SocketHandle socket) noexcept;

}  // namespace qlm::platform
