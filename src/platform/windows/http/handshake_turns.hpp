#pragma once
// Wine's TLS layer keeps its security handles in one table per process without a lock: TLS
// handshakes made at once on several threads corrupt it, and a corrupted table fails later
// handshakes of the process ("not of type" handles, failed signature checks) or spins for good.
// There, the handshakes of a process take turns (a server that never answers its handshake holds
// the turn until its request's time limit); on Windows itself they run side by side.
#include <mutex>

namespace qlm::platform::windows {

// Held while a request to a TLS server connects, shakes hands and is sent: empty where the
// system's TLS layer is safe for handshakes at once.
std::unique_lock<std::mutex> take_handshake_turn();

}  // namespace qlm::platform::windows
