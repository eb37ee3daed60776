#pragma once
// The sockets of a TLS service's open connections. A connection that waits for its next request
// is ended by the service's keep-alive time alone; a service that stops ends them itself, so that
// time can be generous (a client on a loaded machine may be slow to send its first request
// after the handshake) without every stop waiting it out.
#include <openssl/ssl.h>

#include <mutex>
#include <set>

namespace qlm::fakes {

class OpenConnections {
 public:
  // Follows the connections of every TLS session made from `context`; it must outlive them all.
  explicit OpenConnections(SSL_CTX* context);
  OpenConnections(const OpenConnections&) = delete;
  OpenConnections& operator=(const OpenConnections&) = delete;

  // Shuts down every connection still open and every one that begins from now on: a worker
  // waiting on one of them sees its end at once.
  void end_all();

 private:
  friend struct OpenConnectionsCalls;
  void opened(int socket);
  void closed(int socket);

  std::mutex mutex_;
  std::set<int> sockets_;
  bool ending_ = false;
};

}  // namespace qlm::fakes
