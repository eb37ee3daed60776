#pragma once
// The kernel's /proc/net/tcp and /proc/net/tcp6 tables and /proc/self/status as Linux writes
// them, read as text: who owns the socket with given ends, and the process's own uid. Linux reads
// them as files; the Windows build reads them where Wine runs it, whose own TCP table knows no
// socket of a program that is not Wine's.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qlm::platform {

// One end of a TCP connection: the address as IPv6 (an IPv4 one mapped), its four 32-bit words as
// they lie in memory (as the tables print them), and the port in host order.
struct TcpEnd {
  std::array<std::uint32_t, 4> words{};
  std::uint16_t port = 0;
  bool is_v4() const;
};
// From the bytes of an in_addr (4) or in6_addr (16).
TcpEnd tcp_end_v4(const void* address, std::uint16_t port);
TcpEnd tcp_end_v6(const void* address, std::uint16_t port);

// The uid a table shows for a socket; `held` is false for one no program holds any more (closed,
// or only its time-wait left), whose uid the kernel shows as 0, which says nothing of who sent.
struct TcpSocketOwner {
  unsigned uid = 0;
  bool held = false;
};

// The row of the table's text (`v6`: a tcp6 table) whose local end is `local` and whose remote
// end is `remote`; none when there is no such row or it does not read.
std::optional<TcpSocketOwner> owner_in_tcp_table(std::string_view table, bool v6, const TcpEnd& local,
                                                 const TcpEnd& remote);

// The effective uid in the text of /proc/self/status.
std::optional<unsigned> effective_uid_in_status(std::string_view status);

}  // namespace qlm::platform
