#pragma once
// The Windows way of telling whose program is at the other end of an accepted loopback
// connection, in its two steps: the process that owns the peer's port in the system's TCP table,
// then that process's user against this process's own (platform/peer_account.hpp joins them;
// under Wine it reads the system underneath instead).
#include <windows.h>

#include "platform/peer_account.hpp"

namespace qlm::platform::windows {

// The owning process of the peer's end of the connection; 0 when the table has none.
DWORD peer_process_of(SocketHandle connection);
// `own` when the process runs under this process's user, `other` under another, `unknown` for
// no process (0) or one that cannot be opened or read.
PeerAccount account_of_process(DWORD pid);

}  // namespace qlm::platform::windows
