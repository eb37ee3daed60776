#pragma once
// Wine's TLS layer keeps its security handles in one table per process without a lock. Calls into
// it from several threads at once (WinHTTP's handshakes, its reads and writes, and the ends of
// connections it takes down on its own threads) corrupt the table: handshakes then fail ("not of
// type" handles, failed signature checks) or spin for good. Under Wine, every call WinHTTP makes
// into the security interface goes through one lock of the process; each call only works on
// bytes in memory, so no call waits on the network while holding it. On Windows itself, whose
// layer is safe for this, nothing changes.

namespace qlm::platform::windows {

// Puts WinHTTP's security calls in line where the system needs it; made once, before the
// process's first request (later calls do nothing). False where that was needed and failed.
bool put_tls_calls_in_line();

}  // namespace qlm::platform::windows
