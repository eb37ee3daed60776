#pragma once
// Whose program stands at the other end of an accepted loopback TCP connection: the account the
// launcher runs under, another account of the machine, or nobody known. Every listener of the
// launcher serves only its own account: one-time addresses, tokens and sign-in states stand on
// command lines and in files that other accounts can read.
#include "platform/loopback_socket.hpp"

namespace qlm::platform {

enum class PeerAccount { own, other, unknown };

// Linux: the owner of the peer's socket (the kernel's socket diagnostics by the connection's four
// addresses, else /proc/net/tcp and tcp6 by the peer's port) against the process's effective uid.
// Windows: the process that owns the peer's port (the system's TCP table) and its token's user
// against the process's own. A peer whose socket no program holds any more, or that cannot be
// looked up, is unknown.
PeerAccount loopback_peer_account(SocketHandle connection);

// How a listener asks; a test may hand its own.
using PeerAccountCheck = PeerAccount (*)(SocketHandle connection);

}  // namespace qlm::platform
