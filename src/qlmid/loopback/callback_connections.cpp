#include "qlmid/loopback/callback_connections.hpp"

#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/named_thread.hpp"

namespace qlm::qlmid {
namespace {

struct Reader {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};

// Joins the readers that have ended (all of them with `all`).
void join_readers(std::list<Reader>& readers, bool all) {
  for (auto it = readers.begin(); it != readers.end();) {
    if (all || it->ended->load()) {
      it->thread.join();
      it = readers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

WaitEnd serve_connections(LoopbackListener& listener, const ServeConnection& serve,
                          platform::PeerAccountCheck peer_account) {
  const std::shared_ptr<WaitState> state = listener.wait_state();
  const std::uint16_t port = listener.port();
  std::list<Reader> readers;
  WaitEnd end = WaitEnd::finished;
  for (;;) {
    const Accepted next = accept_next(listener);
    if (next.end == Accepted::End::broken) {
      end = WaitEnd::broken;
      break;
    }
    if (next.end != Accepted::End::none) break;
    join_readers(readers, false);
    const platform::SocketHandle fd = next.fd;
    if (readers.size() >= callback_connections_at_once) {
      platform::close_socket(fd);
      continue;
    }
    const Deadline deadline = std::chrono::steady_clock::now() + callback_connection_deadline;
    Reader reader;
    try {
      reader.thread = std::thread([&serve, &state, peer_account, port, fd, deadline, ended = reader.ended] {
        platform::name_this_thread("loopback-peer");
        if (peer_account(fd) == platform::PeerAccount::own)
          serve(fd, deadline);
        else
          write_http_page(fd, "403 Forbidden", {}, deadline);
        platform::close_socket(fd);
        // The connection that ended the wait wakes the accept, which then ends too.
        if (state->load() != WaitOutcome::Waiting) wake_listener(port);
        ended->store(true);
      });
    } catch (const std::system_error&) {
      platform::close_socket(fd);
      continue;
    }
    readers.push_back(std::move(reader));
  }
  join_readers(readers, true);
  return end;
}

}  // namespace qlm::qlmid
