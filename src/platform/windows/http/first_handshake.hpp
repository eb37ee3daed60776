#pragma once
// Under Wine, the first TLS handshakes of a process made at once all go wrong: each server ends
// its connection after the first record it is sent. Once one handshake has completed alone, any
// number run at once. Until then, a process's handshakes take turns; on Windows itself, and
// after the first, they run side by side.
#include <mutex>

namespace qlm::platform::windows {

// Held while a request to a TLS server connects, shakes hands and is sent, until one handshake of
// the process has completed: empty after that, and where the system needs no turns at all.
std::unique_lock<std::mutex> take_first_handshake_turn();

// A request to a TLS server was sent: its handshake completed.
void handshake_completed();

}  // namespace qlm::platform::windows
