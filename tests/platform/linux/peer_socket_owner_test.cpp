// Who is at the other end of a loopback connection, by each of Linux's two ways: the same process,
// an IPv6 socket through a mapped address, a peer that has closed, and (as root) another account.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "platform/linux/peer_socket_owner.hpp"
#include "platform/peer_account.hpp"
#include "support/other_account.hpp"

namespace qlm::platform {
namespace {

using linux_peer::OwnerSource;

struct Listener {
  LoopbackSocket socket = *listen_on_loopback();
  ~Listener() { close_socket(socket.handle); }
};

// A client socket of this process connected to the listener (IPv4, or IPv6 through ::ffff:127.0.0.1).
int connect_to(std::uint16_t port, bool v6) {
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int connected = -1;
  if (v6) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &address.sin6_addr);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  EXPECT_EQ(connected, 0) << (v6 ? "IPv6" : "IPv4");
  return fd;
}

TEST(PeerSocketOwner, BothWaysFindThisProcessesConnectionAndAClosedPeerIsNobodys) {
  Listener listener;
  for (const bool v6 : {false, true}) {
    SCOPED_TRACE(v6 ? "IPv6 mapped" : "IPv4");
    const int client = connect_to(listener.socket.port, v6);
    const Connection accepted = accept_connection(listener.socket.handle);
    ASSERT_NE(accepted.handle, kNoSocket);
    for (const auto source : {OwnerSource::diag, OwnerSource::proc}) {
      const auto owner = linux_peer::peer_socket_owner(accepted.handle, source);
      ASSERT_TRUE(owner) << (source == OwnerSource::diag ? "diag" : "proc");
      EXPECT_EQ(owner->uid, ::geteuid());
      EXPECT_TRUE(owner->held);
    }
    EXPECT_EQ(loopback_peer_account(accepted.handle), PeerAccount::own);
    // Once the client has closed, its socket is nobody's, whatever uid the kernel shows for it.
    ::close(client);
    EXPECT_EQ(loopback_peer_account(accepted.handle), PeerAccount::unknown);
    close_socket(accepted.handle);
  }
}

TEST(PeerSocketOwner, AnotherAccountsConnectionIsOther) {
  if (auto why = test::no_other_account()) GTEST_SKIP() << *why;
  const unsigned uid = test::unused_uid();
  Listener listener;
  struct Seen {
    std::optional<linux_peer::SocketOwner> diag, proc;
    PeerAccount account = PeerAccount::unknown;
  };
  auto seen = std::async(std::launch::async, [&] {
    Seen s;
    const Connection accepted = accept_connection(listener.socket.handle);
    if (accepted.handle == kNoSocket) return s;
    s.diag = linux_peer::peer_socket_owner(accepted.handle, OwnerSource::diag);
    s.proc = linux_peer::peer_socket_owner(accepted.handle, OwnerSource::proc);
    s.account = loopback_peer_account(accepted.handle);
    (void)send_some(accepted.handle, "seen", 4);
    close_socket(accepted.handle);
    return s;
  });
  const auto reply = test::exchange_as_other_account(listener.socket.port, "hello", uid);
  if (seen.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    wake_loopback_port(listener.socket.port);
  const Seen s = seen.get();
  EXPECT_EQ(reply.exit_code, 0);
  EXPECT_EQ(reply.bytes, "seen");
  ASSERT_TRUE(s.diag);
  ASSERT_TRUE(s.proc);
  EXPECT_EQ(s.diag->uid, uid);
  EXPECT_EQ(s.proc->uid, uid);
  EXPECT_EQ(s.account, PeerAccount::other);
}

}  // namespace
}  // namespace qlm::platform
