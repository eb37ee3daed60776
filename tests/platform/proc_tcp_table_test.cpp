// The kernel's TCP tables and status file as text: the row of a connection's two ends, its uid,
// whether a program still holds it, and the process's effective uid.
#include "platform/proc_tcp_table.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qlm::platform {
namespace {

const unsigned char kLoopback[4] = {127, 0, 0, 1};

// As Linux writes them (x86: each address word printed as the number it is in memory).
const std::string kTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:A1B2 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1001        0 48211 1 0 20 "
    "4 "
    "30 10 -1\n"
    "   1: 0100007F:A1B3 0100007F:1F90 06 00000000:00000000 03:00001000 00000000     0        0 0 3 0\n"
    "   2: 0100007F:1F90 0100007F:A1B2 01 00000000:00000000 00:00000000 00000000     0        0 48212 1 0\n";
const std::string kTable6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue "
    "tr "
    "tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:C001 0000000000000000FFFF00000100007F:1F90 01 00000000:00000000 "
    "00:00000000 00000000  1002        0 50001 1 0\n";

TEST(ProcTcpTable, FindsTheRowOfBothEnds) {
  const TcpEnd server = tcp_end_v4(kLoopback, 0x1F90);
  struct Case {
    const char* what;
    const std::string* table;
    bool v6;
    std::uint16_t peer_port;
    std::optional<TcpSocketOwner> owner;
  } cases[] = {
      {"a held IPv4 socket", &kTable, false, 0xA1B2, TcpSocketOwner{1001, true}},
      {"a time-wait is nobody's", &kTable, false, 0xA1B3, TcpSocketOwner{0, false}},
      {"no row for the ends", &kTable, false, 0xA1B4, std::nullopt},
      {"an IPv6 socket through a mapped address", &kTable6, true, 0xC001, TcpSocketOwner{1002, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto owner = owner_in_tcp_table(*c.table, c.v6, tcp_end_v4(kLoopback, c.peer_port), server);
    ASSERT_EQ(owner.has_value(), c.owner.has_value());
    if (owner) {
      EXPECT_EQ(owner->uid, c.owner->uid);
      EXPECT_EQ(owner->held, c.owner->held);
    }
  }
  // The ends the other way round are the server's own socket, not the peer's.
  const auto reversed = owner_in_tcp_table(kTable, false, server, tcp_end_v4(kLoopback, 0xA1B2));
  ASSERT_TRUE(reversed);
  EXPECT_EQ(reversed->uid, 0u);
  // Rows that do not read name nobody.
  for (const char* bad : {"header\n   0: 0100007F:A1B2 0100007F:1F90 01 0:0 0:0 0 x 0 1\n",
                          "header\n   0: 0100007F:A1B2 0100007F:1F90\n", ""})
    EXPECT_FALSE(owner_in_tcp_table(bad, false, tcp_end_v4(kLoopback, 0xA1B2), server)) << bad;
}

TEST(ProcTcpTable, ReadsTheEffectiveUidOfTheStatus) {
  EXPECT_EQ(effective_uid_in_status("Name:\tx\nPid:\t7\nUid:\t1000\t1001\t1000\t1001\nGid:\t5\n"), 1001u);
  EXPECT_FALSE(effective_uid_in_status("Name:\tx\nGid:\t5\n"));
  EXPECT_FALSE(effective_uid_in_status("Name:\tx\nUid:\tme\n"));
}

}  // namespace
}  // namespace qlm::platform
