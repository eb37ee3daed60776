#pragma once
// A window's listener: the routes of an HTTP server on 127.0.0.1, its own accept loop and one
// request per connection, each head read whole before any route sees it, within a size, a count of
// header lines and one deadline for the whole head. Loopback peers send a head in one piece, so a
// connection that trickles or sends too much is closed without holding the listener: only a few
// may wait for their heads with the full deadline, the rest get a short one. Only a peer of the
// launcher's own account is served: any other is answered 403, empty, before its head is read.
#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <httplib.h>

#include "framework/elastic_pool.hpp"
#include "platform/loopback_socket.hpp"
#include "platform/peer_account.hpp"

namespace qlm::fw::headless {

struct HostLimits {
  std::size_t max_head_bytes = 16 * 1024;
  std::size_t max_header_lines = 64;
  std::chrono::milliseconds head_deadline{5000};
  // Heads waited for at once with the full deadline; any more get the short one.
  std::size_t patient_heads = 16;
  std::chrono::milliseconds short_head_deadline{250};
  // From the end of the head to the end of the body.
  std::chrono::milliseconds body_deadline{30000};
  unsigned max_connections = 64;
};

class HostListener final : public httplib::Server {
 public:
  explicit HostListener(std::string thread_prefix, HostLimits limits = {},
                        platform::PeerAccountCheck peer_account = &platform::loopback_peer_account);
  ~HostListener() override;

  // Binds 127.0.0.1:port (0: any free port) and serves from a thread of its own.
  [[nodiscard]] std::expected<void, std::string> start(int port);
  // Takes no more connections and ends the ones served (their streams end); waits for them.
  void stop();
  int port() const { return port_; }

 private:
  void accept_loop();
  void serve_connection(platform::SocketHandle socket);
  // Whether the connection's peer runs under the launcher's own account; another's (or one not
  // known) is answered 403 here.
  bool admit_peer(platform::SocketHandle socket);
  // The head and whatever of the body came with it; none when the connection was answered
  // (refused) or dropped.
  std::optional<std::string> read_head(platform::SocketHandle socket, std::chrono::milliseconds deadline);

  HostLimits limits_;
  platform::PeerAccountCheck peer_account_;
  platform::LoopbackSocket listener_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> heads_waiting_{0};
  std::thread accept_thread_;
  std::unique_ptr<ElasticPool> pool_;
  std::mutex stop_mutex_;
  bool stopped_ = false;
};

}  // namespace qlm::fw::headless
