#pragma once
// Under Wine, TLS handshakes of one process made at once go wrong even with the security calls in
// line (tls_calls_in_line.hpp): servers end the connection after the first record they are sent,
// or the server's signature fails its check. There, the handshakes of a process take turns (a
// server that never answers its handshake holds the turn until its request's time limit); on
// Windows itself they run side by side.
#include <mutex>

namespace qlm::platform::windows {

// Held while a request to a TLS server connects, shakes hands and is sent: empty where the
// system's TLS layer is safe for handshakes at once.
std::unique_lock<std::mutex> take_handshake_turn();

}  // namespace qlm::platform::windows
