/*
 * Tells whether the program at the other end of a loopback connection runs under this process's
 * account. The connection's two addresses are turned into ends and the peer's own socket is looked
 * up with them, first through netlink, then through the /proc tables if that finds nothing. The
 * uid found is compared with our effective uid. Whenever the owner can't be established the answer
 * is unknown, so callers have three cases to handle.
 */
#include "platform/peer_account.hpp"

#include "platform/linux/peer_socket_owner.hpp"
#include "platform/proc_tcp_table.hpp"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace qlm::platform {
namespace {

// Ports are kept in host order here and turned back with `htons` for the netlink request. An
// address that is neither IPv4 nor IPv6 has no end.
std::optional<TcpEnd> end_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    return tcp_end_v4(&in.sin_addr, ntohs(in.sin_port));
  }
  if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    return tcp_end_v6(&in6.sin6_addr, ntohs(in6.sin6_port));
  }
  return std::nullopt;
}

// The peer's socket by its exact four addresses: its source is the peer, its destination us.
std::optional<TcpSocketOwner> diag_owner(const TcpEnd& peer, const TcpEnd& ours, int family) {
  // From here on the descriptor is closed at the single exit below, so a new early return would
  // leak it.
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  struct Request {
    nlmsghdr header;
    inet_diag_req_v2 body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // Without the dump flag the kernel looks up one exact socket instead of listing them all.
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.body.sdiag_family = static_cast<std::uint8_t>(family);
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0u;
  // Seen from the peer's side: if it connected from port 50000 to our 8000, the source is 50000
  // and the destination 8000. Swapped, the lookup would find our own socket and report our own
  // uid.
  request.body.id.idiag_sport = htons(peer.port);
  request.body.id.idiag_dport = htons(ours.port);
  if (family == AF_INET) {
    request.body.id.idiag_src[0] = peer.words[3];
    request.body.id.idiag_dst[0] = ours.words[3];
  } else {
    std::memcpy(request.body.id.idiag_src, peer.words.data(), sizeof request.body.id.idiag_src);
    std::memcpy(request.body.id.idiag_dst, ours.words.data(), sizeof request.body.id.idiag_dst);
  }
  // The cookie would tie the request to a socket already seen; this value tells the kernel not to
  // compare it.
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  // Bounds the wait for the reply to one second, so a silent kernel can't hang the caller.
  const timeval wait{1, 0};
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::optional<TcpSocketOwner> found;
  if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof request)) {
    alignas(nlmsghdr) char buffer[8192];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    int left = static_cast<int>(n);
    // `n > 0` comes first because a failed or timed-out receive leaves nothing in the buffer to
    // walk.
    for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); n > 0 && NLMSG_OK(message, left);
         message = NLMSG_NEXT(message, left)) {
      if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY) break;  // an error or the end: not found
      // The payload must be long enough for the whole structure before it is read as one.
      if (message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) break;
      const auto* diag = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
      if (ntohs(diag->id.idiag_sport) != peer.port || ntohs(diag->id.idiag_dport) != ours.port) continue;
      // A socket that no process holds any longer, such as one in TIME_WAIT, has inode 0; its uid
      // then says nothing about a living owner.
      found = TcpSocketOwner{diag->idiag_uid, diag->idiag_inode != 0};
      break;
    }
  }
  ::close(fd);
  return found;
}

std::optional<TcpSocketOwner> proc_owner(const char* table, bool v6, const TcpEnd& peer, const TcpEnd& ours) {
  std::ifstream in(table, std::ios::binary);
  if (!in) return std::nullopt;
  // Read to the end of the stream because files under /proc don't report a usable size.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return owner_in_tcp_table(text, v6, peer, ours);
}

}  // namespace

namespace linux_peer {

std::optional<SocketOwner> peer_socket_owner(SocketHandle connection, OwnerSource source) {
  sockaddr_storage local{}, remote{};
  socklen_t local_size = sizeof local, remote_size = sizeof remote;
  const int fd = static_cast<int>(connection);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remote_size) != 0)
    return std::nullopt;
  const auto ours = end_of(local);
  const auto peer = end_of(remote);
  if (!ours || !peer) return std::nullopt;
  // An IPv4 peer may be an IPv6 socket speaking through a mapped address: both tables are asked.
  const bool v4 = peer->is_v4() && ours->is_v4();
  std::optional<SocketOwner> owner;
  if (source == OwnerSource::diag) {
    if (v4) owner = diag_owner(*peer, *ours, AF_INET);
    // Also reached when the IPv4 lookup found nothing, since the peer's socket may be an IPv6 one.
    if (!owner) owner = diag_owner(*peer, *ours, AF_INET6);
  } else {
    if (v4) owner = proc_owner("/proc/net/tcp", false, *peer, *ours);
    if (!owner) owner = proc_owner("/proc/net/tcp6", true, *peer, *ours);
  }
  return owner;
}

}  // namespace linux_peer

PeerAccount loopback_peer_account(SocketHandle connection) {
  auto owner = linux_peer::peer_socket_owner(connection, linux_peer::OwnerSource::diag);
  // Runs when netlink found no socket, not when it found one that is no longer held.
  if (!owner) owner = linux_peer::peer_socket_owner(connection, linux_peer::OwnerSource::proc);
  if (!owner || !owner->held) return PeerAccount::unknown;
  return owner->uid == ::geteuid() ? PeerAccount::own : PeerAccount::other;
}

}  // namespace qlm::platform
