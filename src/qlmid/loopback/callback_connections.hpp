#pragma once
// The connections of a receiver's wait, served side by side: each on a thread of its own with a
// deadline of its own, so peers that connect and stall cannot hold up the browser's callback.
// Only a peer of the launcher's own account is served; any other is answered 403, empty, before
// a byte of its request is read.
#include <chrono>
#include <functional>

#include "platform/peer_account.hpp"
#include "qlmid/loopback/loopback_listener.hpp"

namespace qlm::qlmid {

// How long one connection may take from its arrival to its answer.
inline constexpr auto callback_connection_deadline = std::chrono::seconds(5);
// Connections served at once; any more are closed unanswered.
inline constexpr std::size_t callback_connections_at_once = 32;

enum class WaitEnd { finished, broken };

// Reads and answers one connection (the caller closes it). The one that carries the awaited
// callback ends the wait itself (`leave_waiting(WaitOutcome::Done)`) and keeps its result.
using ServeConnection = std::function<void(platform::SocketHandle connection, Deadline deadline)>;

// Serves the listener's connections until its wait is no longer waiting (done, cancelled or timed
// out: `finished`) or the listener cannot accept (`broken`, the wait is then cancelled), and every
// connection's thread has ended. The listener stays open; the caller closes it.
WaitEnd serve_connections(LoopbackListener& listener, const ServeConnection& serve,
                          platform::PeerAccountCheck peer_account);

}  // namespace qlm::qlmid
