// Who is at the other end of a loopback connection on Windows: the owning process of the peer's
// port from the system's TCP table, then that process's user (under Wine the whole lookup reads
// the system underneath, whose uid is the account there). Only one account can be had under Wine;
// the listeners' own tests hand them a lookup that answers "other" or "unknown".
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <string>

#include "platform/peer_account.hpp"
#include "platform/process_facts.hpp"
#include "platform/windows/peer_process.hpp"
#include "support/wine.hpp"

namespace qlm::platform {
namespace {

struct Listener {
  LoopbackSocket socket = *listen_on_loopback();
  ~Listener() { close_socket(socket.handle); }
};

SOCKET connect_to(std::uint16_t port) {
  const SOCKET fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

TEST(WindowsPeerAccount, AConnectionOfThisProcessIsOwn) {
  Listener listener;
  const SOCKET client = connect_to(listener.socket.port);
  const Connection accepted = accept_connection(listener.socket.handle);
  ASSERT_NE(accepted.handle, kNoSocket);
  // Wine's table names no owning process for any connection (its own included).
  if (!test::under_wine()) {
    EXPECT_EQ(windows::peer_process_of(accepted.handle), GetCurrentProcessId());
  }
  EXPECT_EQ(windows::account_of_process(GetCurrentProcessId()), PeerAccount::own);
  EXPECT_EQ(windows::account_of_process(0), PeerAccount::unknown);
  EXPECT_EQ(loopback_peer_account(accepted.handle), PeerAccount::own);
  ::closesocket(client);
  close_socket(accepted.handle);
}

// Another process of the same user: its token's user is the launcher's.
TEST(WindowsPeerAccount, AConnectionOfAnotherProcessOfTheSameUserIsOwn) {
  Listener listener;
  const auto helper = current_executable_path()->parent_path() / "qlm_win_child_helper.exe";
  std::wstring line =
      L"\"" + helper.wstring() + L"\" --connect=" + std::to_wstring(listener.socket.port) + L" --sleep=20000";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(helper.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &started));
  // A helper that ends without connecting lets the accept go, and fails the case.
  std::atomic<bool> woken{false};
  std::thread watch([&] {
    if (WaitForSingleObject(started.hProcess, 20000) == WAIT_OBJECT_0) {
      woken = true;
      wake_loopback_port(listener.socket.port);
    }
  });
  const Connection accepted = accept_connection(listener.socket.handle);
  ASSERT_NE(accepted.handle, kNoSocket);
  EXPECT_FALSE(woken.load()) << "the helper did not connect";
  if (!test::under_wine()) {
    EXPECT_EQ(windows::peer_process_of(accepted.handle), started.dwProcessId);
  }
  EXPECT_EQ(windows::account_of_process(started.dwProcessId), PeerAccount::own);
  EXPECT_EQ(loopback_peer_account(accepted.handle), PeerAccount::own);
  close_socket(accepted.handle);
  TerminateProcess(started.hProcess, 0);
  watch.join();
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

}  // namespace
}  // namespace qlm::platform
