#pragma once
// The owner of the peer's socket of an accepted loopback connection, by each of the two ways
// Linux tells it: the kernel's socket diagnostics (netlink, by the exact four addresses) and the
// /proc/net/tcp tables (the row whose ends are the peer's and ours).
#include <optional>

#include "platform/loopback_socket.hpp"
#include "platform/proc_tcp_table.hpp"

namespace qlm::platform::linux_peer {

using SocketOwner = TcpSocketOwner;

enum class OwnerSource { diag, proc };
// None when the socket is not found or the source cannot be read.
std::optional<SocketOwner> peer_socket_owner(SocketHandle connection, OwnerSource source);

}  // namespace qlm::platform::linux_peer
